#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include "game/game_install.h"

namespace varnhold {

// Watches a game for changes made outside the window (the game downloading, varnhold-cli
// installing): its cache folder and index, the game folder and its content folders. A burst of
// changes (an install of thousands of files) is told once, when it has settled for a moment or
// at the latest a few seconds after it began; nothing is told while a modal dialog is open, so
// a question or a copy under way never sees the list change beneath it.
class GameWatch : public QObject {
    Q_OBJECT
public:
    explicit GameWatch(QObject* parent = nullptr);

    // Watches `game` (its folder and cache folder known), in place of what was watched.
    void Watch(const GameInstall& game);
    // Watches nothing.
    void Stop();
    // True while a game is watched.
    bool Watching() const { return watching_; }

signals:
    // The index was written, replaced, made or removed: the list is to be read again.
    void indexChanged();
    // Files came, went or changed in the cache folder or in the content folders named (in lower
    // case, "maps"; every one when the game folder itself changed): the states of the files of
    // those folders, or of every file when `cache` is true, are to be worked out again.
    void filesChanged(bool cache, const QSet<QString>& contentFolders);

private:
    // The index as last seen: its size and time, or nothing when it is missing.
    QString IndexStamp() const;
    void Arm();
    void Changed(const QString& path);
    void Settle();

    // A burst is told this long after its last change, and never later than kLatest after its
    // first.
    static constexpr int kQuiet = 300;
    static constexpr int kLatest = 2000;

    QFileSystemWatcher* watcher_;
    QTimer settle_;
    QElapsedTimer burst_;  // since the first change of the burst being gathered
    GameInstall game_;
    QString gameFolder_;
    QString cacheFolder_;
    QString index_;
    QString indexStamp_;
    QHash<QString, QString> contentFolders_;  // each content folder's path and its name
    bool watching_ = false;
    bool indexWritten_ = false;
    bool cacheChanged_ = false;
    bool gameChanged_ = false;
    QSet<QString> contentChanged_;  // the names of the content folders changed
};

}  // namespace varnhold
