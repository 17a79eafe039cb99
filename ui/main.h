#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/game_install.h"
#include "platform/dialogs/dialogs.h"
#include "ui/file_list.h"
#include "ui/game_watch.h"
#include "ui/startup_cache_read.h"

namespace varnhold {

// The current folders. UTDir is the game folder, ending with "/", the base folder of Install;
// CacheDir is its cache folder, where the stored files are. Empty until a game folder is known.
extern std::string UTDir;
extern std::string CacheDir;

// The main window: the game folder, the three commands and the list of cached files.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // `dialogs` is what the window asks the user through; without it, Qt's real dialogs.
    explicit TForm1(std::shared_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* InstallBtn;
    QPushButton* ExportBtn;
    TFileList* FileList;

    // Finds the game folder and lists its cache; runs when the window is first shown. With a
    // read started beforehand (UseStartupRead), takes what that read found.
    void FormShow();
    // Has the first FormShow take the game folder and list from `read`, started before the
    // window (and usually before the application) so that it runs beside their start.
    void UseStartupRead(std::unique_ptr<StartupCacheRead> read);
    // Replaces the list by the cached files of the index at indexPath (stored files in CacheDir).
    void LoadCacheIndex(const std::string& indexPath);
    // Copies the selected items to baseFolder + content folder + file name.
    void TransferSelection(const std::string& baseFolder, bool createFolders);
    // Has `pace` called on the copying thread at each step of a copy's bytes, before the step is
    // told on: tests make a slow disk of it.
    void SetCopyPace(std::function<void(uint64_t copied)> pace) { copyPace_ = std::move(pace); }
    // Opens the details window of the item at `row`, beside the main window.
    void ShowDetails(int row);
    // True once the game's folders are watched for changes made outside the window: from a
    // moment after the window is first shown, while a game is listed.
    bool WatchingGame() const { return watch_->Watching(); }
    // Why the list is empty, in words, as the list shows them while it is.
    QString EmptyListText() const;

public slots:
    void Button1Click();
    void InstallBtnClick();
    void ExportBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A selected file a content folder takes, as a run copies it.
    struct Chosen {
        int row;
        std::string name;
        UTDataRec data;
        uint64_t size = 0;  // its stored file's, once the run has looked
    };
    std::vector<Chosen> ChosenFiles() const;
    // Asks once about the chosen files known to be damaged, No by default; on No they are left
    // out.
    void LeaveOutDamaged(std::vector<Chosen>& chosen);
    // Runs a handler; an error it raises is shown in the error box and ends only the handler.
    void Guard(const std::function<void()>& handler);
    void ShowFolder(const std::string& folder);
    // Makes `game` the current game: its routing for Install and Export, its name over the field.
    void SetGame(GameInstall game);
    // Lists `items`, read from the current cache folder; then raises `error`, if any, from
    // the reading that ended them early: what was found so far is listed and the error shown.
    void ShowItems(FileListItems items, const std::exception_ptr& error);
    // Watches the current game's folders, once watching has started (StartWatching).
    void WatchGame();
    void StartWatching();
    // What changed on disk outside the window shows in the list.
    void ReloadKeepingSelection();
    void RefreshChangedStates(bool cache, const QSet<QString>& contentFolders);

    std::shared_ptr<Dialogs> dialogs_;
    GameInstall game_;  // the game UTDir holds; the FallbackGame until one is known
    std::unique_ptr<StartupCacheRead> startupRead_;
    bool shown_ = false;
    GameWatch* watch_;
    bool watchStarted_ = false;
    bool readFailed_ = false;  // the last read of the index ended in an error
    std::function<void(uint64_t copied)> copyPace_;
};

}  // namespace varnhold
