#pragma once

// The details window of one cached file: its picture at full size (in a scroll area when it is
// large), everything info knows of it (its facts, size, stored file, GUID, version, state,
// purge day, the packages it needs and where each is), and Save Picture..., which writes the
// picture as a PNG where the user picks. What the file holds is read off the window's thread
// and shown when it is; the window never waits for it. Escape closes it.

#include <QDialog>
#include <QImage>
#include <QThreadPool>
#include <memory>
#include <string>
#include <vector>

#include "game/game_install.h"
#include "platform/dialogs/dialogs.h"
#include "ui/file_contents.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;

namespace varnhold {

class TFileDetails : public QDialog {
    Q_OBJECT
public:
    // The cached file `fileName` of `game`, stored at `storedPath`; what the user is asked goes
    // through `dialogs`.
    TFileDetails(const GameInstall& game, const std::string& fileName,
                 const std::string& storedPath, std::shared_ptr<Dialogs> dialogs,
                 QWidget* parent = nullptr);
    ~TFileDetails() override;

    QLabel* Picture;
    QScrollArea* PictureArea;
    QPushButton* SavePictureBtn;

    // True once what the file holds is read and shown.
    bool Ready() const { return ready_; }
    // The text shown beside `label` ("Title", "GUID", ...); "" when there is no such line.
    QString Fact(const QString& label) const;
    // The picture at full size; null when the file has none to show.
    const QImage& FullPicture() const { return picture_; }

public slots:
    // Asks for a file and writes the picture into it as a PNG, whole or not at all.
    void SavePicture();

signals:
    void ready();

private:
    void Show(DetailsContents contents);
    QString PictureKey() const;  // of the full-size picture in the PictureCache

    GameInstall game_;
    std::string fileName_;
    std::string storedPath_;
    std::shared_ptr<Dialogs> dialogs_;
    QTextEdit* facts_;
    std::vector<DetailsLine> lines_;
    QImage picture_;
    bool ready_ = false;
    QThreadPool read_;  // waited for before the window goes
};

}  // namespace varnhold
