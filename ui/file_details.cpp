#include "ui/file_details.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "catalog/package_files.h"
#include "catalog/transfer.h"
#include "platform/files/file_system.h"
#include "platform/files/whole_file_writer.h"

namespace varnhold {

namespace {

// The picture is shown whole up to this size; a larger one scrolls. The facts take at most
// kFactsHeight and scroll beyond, so the window fits on a small screen.
constexpr int kShownWidth = 640;
constexpr int kShownHeight = 400;
constexpr int kLeastWidth = 420;
constexpr int kFactsHeight = 300;

// The facts as a table of two columns, inserted as plain text: names from the files are shown
// as they are, and a long path breaks anywhere rather than widening the window.
void FillFacts(QTextEdit& view, const std::vector<DetailsLine>& lines) {
    QTextDocument* document = view.document();
    document->clear();
    QTextCursor cursor(document);
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellPadding(1);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable* table = cursor.insertTable(static_cast<int>(lines.size()), 2, format);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int row = static_cast<int>(i);
        table->cellAt(row, 0).firstCursorPosition().insertText(lines[i].label + ":");
        table->cellAt(row, 1).firstCursorPosition().insertText(lines[i].value);
    }
}

// The folder a path names a file in, with its last separator.
std::string FolderPartOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TFileDetails::TFileDetails(const GameInstall& game, const std::string& fileName,
                           const std::string& storedPath, std::shared_ptr<Dialogs> dialogs,
                           QWidget* parent)
    : QDialog(parent),
      game_(game),
      fileName_(fileName),
      storedPath_(storedPath),
      dialogs_(std::move(dialogs)),
      facts_(new QTextEdit(this)) {
    setObjectName("FileDetails");
    setWindowTitle(ShownText(fileName));

    Picture = new QLabel(tr("Reading the file..."), this);
    Picture->setAlignment(Qt::AlignCenter);
    PictureArea = new QScrollArea(this);
    PictureArea->setWidget(Picture);
    PictureArea->setWidgetResizable(true);
    PictureArea->setAlignment(Qt::AlignCenter);

    facts_->setObjectName("Facts");
    facts_->setReadOnly(true);
    facts_->setFrameShape(QFrame::NoFrame);
    facts_->viewport()->setAutoFillBackground(false);  // on the window's face, as labels are
    facts_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    facts_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines_.push_back({"Name", ShownText(fileName)});
    FillFacts(*facts_, lines_);

    SavePictureBtn = new QPushButton(tr("Save &Picture..."), this);
    SavePictureBtn->setObjectName("SavePictureBtn");
    SavePictureBtn->setEnabled(false);
    SavePictureBtn->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(SavePictureBtn, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(SavePictureBtn, &QPushButton::clicked, this, &TFileDetails::SavePicture);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PictureArea, 1);
    layout->addWidget(facts_);
    layout->addWidget(buttons);

    // One read, off the window's thread; what it finds comes back through the event queue, and
    // the window waits for it only when it goes.
    // A picture decoded before is taken from the window's cache, not decoded again.
    read_.setMaxThreadCount(1);
    const ShownContents* kept = PictureCache::Shared().Find(PictureKey());
    if (kept != nullptr)
        picture_ = kept->picture;
    read_.start([this, game = game_, fileName = fileName_, storedPath = storedPath_,
                 withPicture = kept == nullptr] {
        DetailsContents contents;
        try {
            contents = ReadFileDetails(game, fileName, storedPath, withPicture);
        } catch (...) {
            contents.lines.push_back({"Problem", "out of memory"});
        }
        QMetaObject::invokeMethod(
            this, [this, contents = std::move(contents)]() mutable { Show(std::move(contents)); },
            Qt::QueuedConnection);
    });
}

TFileDetails::~TFileDetails() {
    read_.waitForDone();
}

void TFileDetails::Show(DetailsContents contents) {
    lines_.insert(lines_.end(), contents.lines.begin(), contents.lines.end());
    FillFacts(*facts_, lines_);
    if (!contents.picture.isNull()) {
        picture_ = std::move(contents.picture);
        PictureCache::Shared().Put(PictureKey(), {{}, picture_, {}});
    }
    if (picture_.isNull()) {
        Picture->setText(tr("No picture"));
        PictureArea->setMinimumSize(0, 0);
    } else {
        Picture->setPixmap(QPixmap::fromImage(picture_));
        // Whole up to a size that fits on the screen with the facts; beyond it, scrolled.
        const int frame = 2 * PictureArea->frameWidth() + 4;
        PictureArea->setMinimumSize(std::min(picture_.width(), kShownWidth) + frame,
                                    std::min(picture_.height(), kShownHeight) + frame);
    }
    SavePictureBtn->setEnabled(!picture_.isNull());
    // As wide as the picture (within bounds), the facts as tall as they need up to their bound.
    const int width = std::max(kLeastWidth, PictureArea->minimumWidth());
    facts_->document()->setTextWidth(width);
    facts_->setFixedHeight(
        std::min(kFactsHeight, static_cast<int>(facts_->document()->size().height()) + 4));
    adjustSize();
    resize(width + layout()->contentsMargins().left() + layout()->contentsMargins().right(),
           height());
    ready_ = true;
    emit ready();
}

// By the stored file's path, byte for byte, whatever its encoding.
QString TFileDetails::PictureKey() const {
    return "full:" +
           QString::fromLatin1(storedPath_.data(), static_cast<qsizetype>(storedPath_.size()));
}

QString TFileDetails::Fact(const QString& label) const {
    for (const DetailsLine& line : lines_) {
        if (line.label == label)
            return line.value;
    }
    return QString();
}

void TFileDetails::SavePicture() {
    if (picture_.isNull())
        return;
    const auto path = dialogs_->SelectSaveFile("Save Picture", PackageNameOf(fileName_) + ".png");
    if (!path)
        return;
    // The game's cache is only ever read.
    if (!game_.cacheFolder.empty() && IsInsideCacheFolder(FolderPartOf(*path), game_.cacheFolder)) {
        ShowError(*dialogs_, "The picture is not saved into the game's cache folder.");
        return;
    }
    const bool exists = EntryExists(*path);
    if (exists && !Confirm(*dialogs_, ReplaceQuestion(NamePart(*path))))
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture_.save(&buffer, "PNG")) {
        ShowError(*dialogs_, "Cannot save " + *path + ": the picture cannot be made a PNG.");
        return;
    }
    WholeFileWriter writer(*path);
    CopyResult result = writer.failure();
    if (writer.ok() && writer.Write(png.constData(), static_cast<size_t>(png.size())))
        result = writer.Place(exists);
    else
        result = writer.failure();
    if (result.outcome == CopyOutcome::DestinationExists)
        result.reason = "a file of that name came meanwhile";
    if (result.outcome != CopyOutcome::Copied)
        ShowError(*dialogs_, ErrorBoxText("Cannot save " + *path + ": " + result.reason));
}

}  // namespace varnhold
