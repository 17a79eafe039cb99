#include "ui/picture_cache.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <utility>

namespace varnhold {

namespace {

const QString kPictureScheme = QStringLiteral("varnhold-picture");

// The URL of the picture kept under `key`: "varnhold-picture:/SERIAL/KEY".
QString UrlOf(quint64 serial, const QString& key) {
    QUrl url;
    url.setScheme(kPictureScheme);
    url.setPath("/" + QString::number(serial) + "/" + key, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}

// Serves the shared cache's pictures to every rich text of the window's thread, and leaves
// every other URL to the document's own loading.
void ServePictures() {
    static const bool installed = [] {
        QTextDocument::setDefaultResourceProvider([](const QUrl& url) -> QVariant {
            if (url.scheme() != kPictureScheme || QCoreApplication::instance() == nullptr ||
                QThread::currentThread() != QCoreApplication::instance()->thread()) {
                return {};
            }
            const QString path = url.path(QUrl::FullyDecoded);
            const qsizetype slash = path.indexOf('/', 1);
            if (slash < 0)
                return {};
            const ShownContents* kept = PictureCache::Shared().Find(path.mid(slash + 1));
            if (kept == nullptr || kept->pictureUrl != url.toString(QUrl::FullyEncoded))
                return {};
            return kept->picture;
        });
        return true;
    }();
    (void)installed;
}

}  // namespace

PictureCache::PictureCache(qsizetype maxBytes) {
    cache_.setMaxCost(maxBytes);
}

PictureCache& PictureCache::Shared() {
    static PictureCache shared;
    ServePictures();
    return shared;
}

qsizetype PictureCache::CostOf(const ShownContents& contents) {
    qsizetype text = 0;
    for (const QString& line : contents.facts)
        text += line.size() * qsizetype{sizeof(QChar)};
    return qsizetype{sizeof(ShownContents)} + contents.picture.sizeInBytes() + text;
}

bool PictureCache::Put(const QString& key, ShownContents contents) {
    contents.pictureUrl = contents.picture.isNull() ? QString() : UrlOf(++serial_, key);
    const qsizetype cost = CostOf(contents);
    // QCache drops what it cannot keep, the old entry under the key too.
    return cache_.insert(key, new ShownContents(std::move(contents)), cost);
}

const ShownContents* PictureCache::Find(const QString& key) const {
    return cache_.object(key);
}

}  // namespace varnhold
