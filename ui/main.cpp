#include "ui/main.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <exception>
#include <unordered_set>
#include <utility>

#include "catalog/cache_catalog.h"
#include "catalog/cached_file_state.h"
#include "catalog/content_folder.h"
#include "catalog/transfer.h"
#include "game/cache_folder.h"
#include "platform/dialogs/qt_dialogs.h"
#include "platform/files/file_system.h"
#include "platform/files/random_access_file.h"
#include "platform/text/printable_text.h"
#include "ui/app_icon.h"
#include "ui/background_work.h"
#include "ui/file_details.h"
#include "ui/file_list_model.h"
#include "ui/file_list_read.h"
#include "ui/item_emblem.h"

namespace varnhold {

std::string UTDir;
std::string CacheDir;

namespace {

QFont WindowFont() {
    if (QFontDatabase::families().contains("MS Sans Serif"))
        return QFont("MS Sans Serif", 8);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}

QPushButton* MakeButton(QWidget* parent, const char* text, const QRect& geometry) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

// The index read for a large cache takes a few times its size while it is read; once the list
// holds what it keeps, the freed pages go back to the system rather than staying with the
// window for the rest of the run (glibc keeps them otherwise).
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

TForm1::TForm1(std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs ? std::move(dialogs) : std::make_shared<QtDialogs>(this)) {
    UTDir.clear();
    CacheDir.clear();
    setObjectName("Form1");
    setWindowTitle("Varnhold");
    setWindowIcon(AppIcon());
    setFont(WindowFont());
    setFixedSize(292, 352);
    setBackgroundRole(QPalette::Button);  // the button face, as dialogs are painted
    setAutoFillBackground(true);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setTextFormat(Qt::PlainText);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(4, 21, 197, 21);
    // The field shows the game folder and is never read: typing into it could only make it
    // name a folder other than the one Install uses. It can still be selected and copied.
    Edit1->setReadOnly(true);

    Button1 = MakeButton(this, "&Browse...", QRect(212, 20, 75, 25));
    Button1->setObjectName("Button1");
    InstallBtn = MakeButton(this, "&Install", QRect(212, 49, 75, 25));
    InstallBtn->setObjectName("InstallBtn");
    ExportBtn = MakeButton(this, "&Export", QRect(212, 81, 75, 25));
    ExportBtn->setObjectName("ExportBtn");

    FileList = new TFileList(this);
    FileList->setObjectName("FileList");
    FileList->setGeometry(4, 48, 197, 297);

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, InstallBtn);
    setTabOrder(InstallBtn, ExportBtn);
    setTabOrder(ExportBtn, FileList);
    Edit1->setFocus();

    SetGame(GameInstall());
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(InstallBtn, &QPushButton::clicked, this, &TForm1::InstallBtnClick);
    connect(ExportBtn, &QPushButton::clicked, this, &TForm1::ExportBtnClick);
    connect(FileList, &TFileList::detailsAsked, this, &TForm1::ShowDetails);

    watch_ = new GameWatch(this);
    connect(watch_, &GameWatch::indexChanged, this, &TForm1::ReloadKeepingSelection);
    connect(watch_, &GameWatch::filesChanged, this, &TForm1::RefreshChangedStates);
    FileList->SetEmptyText(EmptyListText());
}

TForm1::~TForm1() {
    UTDir.clear();
    CacheDir.clear();
}

void TForm1::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(*dialogs_, ErrorBoxText(error.what()));
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    Guard([this] { FormShow(); });
    // The folders are watched from a moment later, so the first paint does not wait for it.
    QTimer::singleShot(0, this, &TForm1::StartWatching);
    // Centre on the screen the first time only; later the user's placement stands.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    Edit1->setFocus();
}

void TForm1::ShowFolder(const std::string& folder) {
    Edit1->setText(QString::fromStdString(folder));
    Edit1->setCursorPosition(0);  // a long path shows from its start
}

void TForm1::SetGame(GameInstall game) {
    // Before any folder is known, the game a folder that tells nothing is taken for.
    if (!game.game && game.name.empty())
        game.game = &FallbackGame();
    if (game.game && game.name.empty())
        game.name = game.game->name;
    if (game.routing.Empty() && game.game)
        game.routing = ContentRouting(game.game->routes);
    // A game only its ini describes is named after that file: the name comes from the disk.
    Label1->setText(QString::fromStdString(PrintableText(game.name) + " Directory"));
    // Sized to its caption like the classic auto-sizing label: 136 wide in MS Sans Serif, and
    // wider where the system's sans-serif or a longer game name needs it, so the caption is
    // never cut.
    Label1->setGeometry(8, 5, std::max(136, Label1->sizeHint().width()), 13);
    game_ = std::move(game);
}

void TForm1::UseStartupRead(std::unique_ptr<StartupCacheRead> read) {
    startupRead_ = std::move(read);
}

void TForm1::FormShow() {
    // Without a read started beforehand, the same read, waited for here.
    const std::unique_ptr<StartupCacheRead> read =
        startupRead_ ? std::move(startupRead_) : std::make_unique<StartupCacheRead>();
    StartupCache cache = read->Take();
    if (cache.findError)
        std::rethrow_exception(cache.findError);
    if (!cache.gameFolder)
        return;
    UTDir = *cache.gameFolder;
    CacheDir = cache.cacheDir;
    SetGame(std::move(cache.game));
    ShowFolder(UTDir);
    ShowItems(std::move(cache.items), cache.readError);
}

void TForm1::LoadCacheIndex(const std::string& indexPath) {
    // The old list goes first, so a large cache is never held twice over.
    FileList->Clear();
    FileListItems items;
    std::exception_ptr error;
    try {
        ReadFileListItems(indexPath, CacheDir, items, StoredFileNamingOf(game_));
    } catch (...) {
        error = std::current_exception();
    }
    ShowItems(std::move(items), error);
}

void TForm1::ShowItems(FileListItems items, const std::exception_ptr& error) {
    FileList->Take(std::move(items));
    FileList->WorkOutStates(game_);
    ReturnFreedMemory();
    readFailed_ = error != nullptr;
    FileList->SetEmptyText(EmptyListText());
    WatchGame();
    if (error)
        std::rethrow_exception(error);
}

QString TForm1::EmptyListText() const {
    if (UTDir.empty()) {
        return "No game found. Press Browse... and choose the game's folder, the one that holds "
               "System.";
    }
    if (!IsGameFolder(UTDir)) {
        return "No game in this folder. Press Browse... and choose the game's folder, the one "
               "that holds System.";
    }
    if (readFailed_)
        return QString();  // the error box has told why
    return "This game has no cached files yet: play on a server and they appear here.";
}

void TForm1::StartWatching() {
    watchStarted_ = true;
    WatchGame();
}

void TForm1::WatchGame() {
    if (!watchStarted_ || UTDir.empty() || CacheDir.empty())
        return;
    GameInstall watched = game_;
    watched.folder = UTDir;
    watched.cacheFolder = CacheDir;
    watch_->Watch(watched);
}

// The index was written outside the window: the list is read again, and the files selected
// and the current one, found by their names, stay so.
void TForm1::ReloadKeepingSelection() {
    std::unordered_set<std::string> selected;
    for (const int row : FileList->SelectedRows())
        selected.emplace(FileList->FileName(row));
    const int currentRow = FileList->CurrentRow();
    const std::string current = currentRow >= 0 ? std::string(FileList->FileName(currentRow)) : "";
    const int scrolled = FileList->verticalScrollBar()->value();
    const auto keep = [&] {
        bool currentFound = false;
        for (int row = 0; row < FileList->Count(); ++row) {
            const std::string_view name = FileList->FileName(row);
            if (selected.contains(std::string(name)))
                FileList->SetSelected(row, true);
            if (!currentFound && currentRow >= 0 && name == current) {
                FileList->SetCurrentRow(row);
                currentFound = true;
            }
        }
        FileList->verticalScrollBar()->setValue(scrolled);
    };
    Guard([&] {
        try {
            LoadCacheIndex(CacheIndexOf(CacheDir));
        } catch (...) {
            keep();
            throw;
        }
        keep();
    });
}

// Files came, went or changed in the cache or content folders: the states of the files they
// concern are worked out again, and only the rows whose state is another are drawn anew.
void TForm1::RefreshChangedStates(bool cache, const QSet<QString>& contentFolders) {
    std::vector<int> rows;
    for (int row = 0; row < FileList->Count(); ++row) {
        const std::string_view folder = game_.routing.FolderNameFor(FileList->FileName(row));
        if (cache || contentFolders.contains(QString::fromUtf8(folder.data(), folder.size())))
            rows.push_back(row);
    }
    FileList->RefreshStates(rows);
}

std::vector<TForm1::Chosen> TForm1::ChosenFiles() const {
    std::vector<Chosen> chosen;
    for (int row : FileList->SelectedRows()) {
        std::string name = FileList->Text(row).toStdString();
        if (!game_.routing.FolderNameFor(name).empty())
            chosen.push_back({row, std::move(name), FileList->Data(row)});
    }
    return chosen;
}

void TForm1::LeaveOutDamaged(std::vector<Chosen>& chosen) {
    // Only what the list already knows counts: nothing is read again but the words.
    const QAbstractItemModel* rows = FileList->model();
    const CachedFileStates states(game_);
    std::vector<size_t> damaged;
    std::vector<std::string> problems;
    std::vector<std::string> lines;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const QVariant emblem = rows->index(chosen[i].row, 0).data(TFileListModel::kEmblemRole);
        if (emblem.toInt() != static_cast<int>(ItemEmblem::Damaged))
            continue;
        const std::string problem = states.ProblemOf(chosen[i].name, chosen[i].data.CachePath);
        if (problem.empty())
            continue;  // mended since its state was worked out
        damaged.push_back(i);
        problems.push_back(problem);
        lines.push_back(chosen[i].name + " (" + problem + ")");
    }
    if (damaged.empty())
        return;
    MessageRequest question;
    if (damaged.size() == 1) {
        question.text =
            chosen[damaged[0]].name + " is damaged (" + problems[0] + "). Copy it anyway?";
    } else {
        question =
            FailureReport(std::to_string(damaged.size()) + " of the files are damaged:", lines);
        question.text += "\nCopy them anyway?";
    }
    question.title = "Confirm";
    question.kind = MessageKind::Question;
    question.buttons = {DialogButton::Yes, DialogButton::No};
    question.defaultButton = DialogButton::No;
    question.escapeButton = DialogButton::No;
    if (dialogs_->ShowMessage(question) == DialogButton::Yes)
        return;
    for (auto i = damaged.rbegin(); i != damaged.rend(); ++i)
        chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(*i));
}

void TForm1::TransferSelection(const std::string& baseFolder, bool createFolders) {
    // The selected items a content folder takes, in display order.
    std::vector<Chosen> chosen = ChosenFiles();
    if (chosen.empty())
        return;
    LeaveOutDamaged(chosen);

    // The files are copied on a thread of their own; everything that asks or shows goes back
    // to the window's thread (BackgroundWork), which meanwhile tells the progress the bytes
    // done and hears its Cancel.
    const size_t count = chosen.size();
    auto progress = dialogs_->StartProgress("Varnhold", static_cast<int>(count));
    std::atomic<uint64_t> done = 0;
    std::atomic<uint64_t> total = 0;
    std::atomic<bool> stop = false;
    std::vector<std::string> failures;
    size_t copied = 0;
    bool cancelled = false;
    BackgroundWork work;
    const auto copyAll = [&] {
        uint64_t sizes = 0;
        for (Chosen& file : chosen) {
            std::string error;
            if (const auto stored = RandomAccessFile::Open(file.data.CachePath, error))
                file.size = stored->Size();
            sizes += file.size;
        }
        total = sizes;
        TransferRun run(game_.routing);  // lists each destination folder once
        std::optional<bool> replaceAll;  // set by Yes to All or No to All
        uint64_t before = 0;             // the bytes of the files done
        for (size_t i = 0; i < count && !cancelled; ++i) {
            const std::string& name = chosen[i].name;
            const std::string step = "Copying " + name + " (" + std::to_string(i + 1) + " of " +
                                     std::to_string(count) + ")";
            bool go = false;
            work.OnWaitingThread([&] { go = progress->Step(step, static_cast<int>(i)); });
            if (!go || stop) {
                cancelled = true;
                break;
            }
            const ConfirmReplace confirm = [&](const ReplaceQuestionFacts& facts) {
                if (replaceAll)
                    return *replaceAll ? ReplaceChoice::Replace : ReplaceChoice::Keep;
                DialogButton answer = DialogButton::No;
                work.OnWaitingThread([&] {
                    answer = AskOfOneInRun(*dialogs_, ReplaceQuestion(facts.fileName),
                                           ReplaceQuestionDetails(facts), i + 1 < count);
                });
                if (answer == DialogButton::YesToAll || answer == DialogButton::NoToAll)
                    replaceAll = answer == DialogButton::YesToAll;
                if (answer == DialogButton::Cancel)
                    return ReplaceChoice::Cancel;
                return answer == DialogButton::Yes || answer == DialogButton::YesToAll
                           ? ReplaceChoice::Replace
                           : ReplaceChoice::Keep;
            };
            // Never backwards: a file in the way is read once more after the question.
            const CopyProgress bytes = [&](uint64_t copiedBytes, uint64_t) {
                if (copyPace_)
                    copyPace_(copiedBytes);
                done = std::max(done.load(), before + copiedBytes);
                return !stop;
            };
            const TransferResult result = run.TransferCachedFile(
                name, chosen[i].data.CachePath, baseFolder, createFolders, confirm, bytes);
            cancelled = result.status == TransferStatus::Cancelled;
            if (result.status == TransferStatus::Copied)
                ++copied;
            if (result.status == TransferStatus::Failed)
                failures.push_back(name + ": " + result.reason);
            before += chosen[i].size;
            done = before;
        }
    };
    work.Run(copyAll, [&] {
        if (!progress->Advance(done, total))
            stop = true;
    });
    progress.reset();  // the report stands alone
    // What the copies changed shows on the items at once: each item copied, and every item of
    // the same name (in any letter case), whose destination is the same file.
    std::unordered_set<std::string> names;
    for (const Chosen& item : chosen)
        names.insert(FileSystemCaseKey(item.name));
    std::vector<int> touched;
    for (int row = 0; row < FileList->Count(); ++row) {
        if (names.contains(FileSystemCaseKey(FileList->FileName(row))))
            touched.push_back(row);
    }
    FileList->RefreshStates(touched);
    if (cancelled) {
        ShowInformation(*dialogs_, std::string(createFolders ? "Exported " : "Installed ") +
                                       std::to_string(copied) + " of " + std::to_string(count) +
                                       (count == 1 ? " file" : " files") + "; cancelled.");
    }
    if (!failures.empty())
        ShowFailures(*dialogs_, "Some files could not be copied:", failures);
}

void TForm1::ShowDetails(int row) {
    if (row < 0 || row >= FileList->Count())
        return;
    auto* details = new TFileDetails(game_, std::string(FileList->FileName(row)),
                                     FileList->Data(row).CachePath, dialogs_, this);
    details->setAttribute(Qt::WA_DeleteOnClose);
    details->show();
}

void TForm1::Button1Click() {
    Guard([this] {
        const auto chosen =
            dialogs_->SelectFolder("Please select your Unreal Tournament directory");
        if (!chosen)
            return;
        const std::string f = IncludeTrailingSlash(*chosen);
        GameInstall game = DescribeGameFolder(f);
        const std::string index = CacheIndexOf(game.cacheFolder);
        // Without an index there are no cached files. One that is there but cannot be read is
        // loaded all the same, so that its reading error is shown.
        if (!EntryExists(index)) {
            ShowInformation(*dialogs_, "You do not have any cached files on your system.");
            return;
        }
        // All of them change together, so the list, the folders and the game never disagree.
        CacheDir = game.cacheFolder;
        UTDir = f;
        SetGame(std::move(game));
        ShowFolder(f);
        LoadCacheIndex(index);
    });
}

void TForm1::InstallBtnClick() {
    Guard([this] { TransferSelection(UTDir, false); });
}

void TForm1::ExportBtnClick() {
    Guard([this] {
        const auto chosen = dialogs_->SelectFolder("Please select an export directory");
        if (!chosen)
            return;
        TransferSelection(IncludeTrailingSlash(*chosen), true);
    });
}

}  // namespace varnhold
