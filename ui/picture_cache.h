#pragma once

// What the window has read of cached files' contents (a map's facts, a picture), kept in memory
// of a fixed bound whatever the game's cache holds: the entries used least recently go first to
// make room, and one that alone passes the bound is not kept. The window's thread only.
//
// A rich text (a tip) shows a kept picture through PictureUrl: every QTextDocument of the
// application finds it there while the picture is kept.

#include <QCache>
#include <QImage>
#include <QString>
#include <QStringList>

namespace varnhold {

// The bound of the window's cache: pictures of a few hundred maps' tips, or a few full-size ones.
inline constexpr qsizetype kPictureCacheBytes = qsizetype{32} << 20;

// What one read found: lines of facts ("Title: ...") and a picture; both empty for a file with
// nothing to show.
struct ShownContents {
    QStringList facts;
    QImage picture;
    QString pictureUrl;  // set by PictureCache::Put when there is a picture
};

class PictureCache {
public:
    explicit PictureCache(qsizetype maxBytes = kPictureCacheBytes);
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The window's one cache, which its lists and details windows share.
    static PictureCache& Shared();

    // Keeps `contents` under `key`, in place of what was kept there; false when it alone
    // passes the bound, and then nothing is kept under `key`.
    bool Put(const QString& key, ShownContents contents);
    // What is kept under `key`, or nullptr; valid until the next Put.
    const ShownContents* Find(const QString& key) const;
    void Clear() { cache_.clear(); }

    // The bytes kept: the pictures' pixels and the facts' text.
    qsizetype Bytes() const { return cache_.totalCost(); }
    qsizetype MaxBytes() const { return cache_.maxCost(); }
    // The memory an entry counts for.
    static qsizetype CostOf(const ShownContents& contents);

private:
    mutable QCache<QString, ShownContents> cache_;
    quint64 serial_ = 0;  // makes each picture's URL its own: documents keep what they loaded
};

}  // namespace varnhold
