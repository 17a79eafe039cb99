/*
 * Watches the game folder, the cache folder, the cache index file and the game's shipped content
 * folders, and notes what changed. A single-shot timer gathers a burst of changes into one report.
 * Settle then emits indexChanged, or else filesChanged with the cache flag and the lower-case
 * names of the content folders that changed. Watch starts the watching, Stop clears all paths and
 * flags, and Arm adds the paths again after each settle.
 */
#include "ui/game_watch.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <string>

#include "game/cache_folder.h"
#include "platform/files/file_system.h"

namespace varnhold {

namespace {

// One spelling for a path, whatever separators it came with, so that what the watcher reports
// matches what was given to it.
QString PathText(const std::string& path) {
    // Paths are cleaned and given forward slashes, so they compare equal to the paths the watcher
    // reports.
    return QDir::cleanPath(QDir::fromNativeSeparators(QString::fromStdString(path)));
}

}  // namespace

GameWatch::GameWatch(QObject* parent) : QObject(parent), watcher_(new QFileSystemWatcher(this)) {
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &GameWatch::Settle);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &GameWatch::Changed);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // The index is the only file Arm adds to the watch, so any fileChanged signal means the
        // index was written.
        indexWritten_ = true;
        Changed(path);
    });
}

void GameWatch::Watch(const GameInstall& game) {
    Stop();
    // Without either folder nothing is watched, watching_ stays false and Settle does nothing.
    if (game.folder.empty() || game.cacheFolder.empty())
        return;
    game_ = game;
    gameFolder_ = PathText(game.folder);
    cacheFolder_ = PathText(game.cacheFolder);
    index_ = PathText(CacheIndexOf(game.cacheFolder));
    // The stamp is the index's size and modification time, or empty when the index does not exist.
    indexStamp_ = IndexStamp();
    watching_ = true;
    Arm();
}

void GameWatch::Stop() {
    settle_.stop();
    if (const QStringList watched = watcher_->files() + watcher_->directories(); !watched.empty())
        watcher_->removePaths(watched);
    watching_ = false;
    cacheChanged_ = gameChanged_ = indexWritten_ = false;
    contentChanged_.clear();
    contentFolders_.clear();
}

QString GameWatch::IndexStamp() const {
    const QFileInfo index(index_);
    if (!index.exists())
        return QString();
    return QString::number(index.size()) + " " +
           QString::number(index.lastModified().toMSecsSinceEpoch());
}

// Folders that came since (a content folder made, the index written anew under its name) are
// watched from now on; those gone drop out of the watch by themselves.
void GameWatch::Arm() {
    QStringList paths{gameFolder_, cacheFolder_};
    if (QFileInfo::exists(index_))
        paths << index_;
    contentFolders_.clear();
    for (const std::string_view shipped : game_.routing.ShippedFolders()) {
        const auto found = FindEntryNoCase(game_.folder, shipped);
        if (!found || !FolderExists(game_.folder + *found))
            continue;
        const QString path = PathText(game_.folder + *found);
        contentFolders_.insert(path, QString::fromUtf8(shipped.data(), shipped.size()).toLower());
        paths << path;
    }
    const QStringList watched = watcher_->files() + watcher_->directories();
    // Paths already being watched are skipped, so only new ones are added.
    paths.removeIf([&](const QString& path) { return watched.contains(path); });
    if (!paths.empty())
        watcher_->addPaths(paths);
}

void GameWatch::Changed(const QString& path) {
    if (path == cacheFolder_)
        cacheChanged_ = true;
    else if (path == gameFolder_)
        gameChanged_ = true;
    else if (const auto folder = contentFolders_.constFind(path); folder != contentFolders_.cend())
        contentChanged_.insert(*folder);
    // burst_ starts at the first change of a burst. Each later change restarts the timer with the
    // smaller of kQuiet and the time left until kLatest, never below 0. A steady stream of changes
    // therefore still settles about kLatest after it began.
    if (!settle_.isActive())
        burst_.start();
    settle_.start(static_cast<int>(std::clamp<qint64>(kLatest - burst_.elapsed(), 0, kQuiet)));
}

void GameWatch::Settle() {
    if (!watching_)
        return;
    if (QApplication::activeModalWidget() != nullptr) {
        // Changes keep gathering while the dialog is open.
        settle_.start(kQuiet);  // told once the dialog is closed
        return;
    }
    const QString stamp = IndexStamp();
    // The stamp also catches an index that appeared, vanished or changed size or time without a
    // fileChanged signal.
    const bool index = indexWritten_ || stamp != indexStamp_;
    const bool cache = cacheChanged_;
    QSet<QString> folders = contentChanged_;
    // A change in the game folder itself can add or remove a content folder, so every shipped
    // folder is treated as changed.
    if (gameChanged_) {
        for (const std::string_view shipped : game_.routing.ShippedFolders())
            folders.insert(QString::fromUtf8(shipped.data(), shipped.size()).toLower());
    }
    indexStamp_ = stamp;
    cacheChanged_ = gameChanged_ = indexWritten_ = false;
    contentChanged_.clear();
    // Arm runs before the signals are emitted, so content folders that came since are watched
    // again.
    Arm();
    // An index change takes the place of filesChanged; both are never emitted together.
    if (index)
        emit indexChanged();
    else if (cache || !folders.empty())
        emit filesChanged(cache, folders);
}

}  // namespace varnhold
