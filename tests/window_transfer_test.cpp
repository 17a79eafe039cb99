// Copying the selection: routing, the replace question, failures, progress, and the cache
// left as it was, through the window and its scripted dialogs.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "catalog/cached_file_state.h"
#include "tests/support/cache_snapshot.h"
#ifndef _WIN32
#include "tests/support/file_permissions.h"
#endif
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/main.h"

using namespace varnhold;
namespace fs = std::filesystem;

namespace {

// A cached file that is a sound package, stored under its GUID.
test::CachedFile SoundPackage(const std::string& name) {
    // The package is built needing no other packages, so its only distinct parts are its name and
    // the GUID that KeyOf turns into the storage key.
    const test::TestPackage package = test::PackageNeeding(name, {});
    // The bytes returned here are the ones the cache stores, so a test can write the same bytes
    // into Maps to get a file the window judges the same as the cached one.
    return {test::KeyOf(package.guid), name, test::WritePackage(package).bytes};
}

// The scripted answers written as in a table: "Yes", "YesToAll", "No", "NoToAll", "Cancel".
void Script(ScriptedDialogs& dialogs, const QStringList& answers) {
    // Each answer word is looked up in this table; a word it does not hold, such as the empty
    // string a data row uses, queues nothing, so that question goes unscripted (the rows call that
    // case Escape).
    const std::pair<QString, DialogButton> buttons[] = {{"Yes", DialogButton::Yes},
                                                        {"YesToAll", DialogButton::YesToAll},
                                                        {"No", DialogButton::No},
                                                        {"NoToAll", DialogButton::NoToAll},
                                                        {"Cancel", DialogButton::Cancel}};
    // Answers are queued in the order given, and the dialogs hand them out in that order to the
    // questions as they are asked.
    for (const QString& answer : answers) {
        for (const auto& [word, button] : buttons) {
            if (word == answer)
                dialogs.NextAnswer(button);
        }
    }
}

}  // namespace

// Each slot builds its own Fixture, so every test starts from a fresh temporary game folder, cache
// and window.
class WindowTransferTest : public QObject {
    Q_OBJECT

    // A game folder listed in a window, and a base folder to copy into.
    struct Fixture {
        // The cache path that MakeGameFolder returns ends in a separator, since "cache.ini" and
        // each "<key>.uxx" are appended to it directly.
        explicit Fixture(const std::vector<test::CachedFile>& files) {
            cache = test::MakeGameFolder(root / "game", files);
            // CacheDir is pointed at the same folder before the window reads the index from it.
            CacheDir = cache;
            form.LoadCacheIndex(cache + "cache.ini");
            // The base folder starts empty; each test creates the content folders it needs inside
            // it.
            test::MakeFolders(base);
        }
        // Every transfer leaves the game's cache as it found it.
        void Transfer(const std::string& baseFolder, bool createFolders) {
            // The snapshot is taken before the copy and compared after it; an empty difference
            // text means no file in the cache was added, removed or changed.
            const test::FolderSnapshot cacheBefore(cache);
            form.TransferSelection(baseFolder, createFolders);
            // The one permission test calls TransferSelection directly, so this check is skipped
            // there.
            QCOMPARE(test::FolderSnapshot(cache).DifferenceFrom(cacheBefore), std::string());
        }
        // Rows are added to the selection and nothing is cleared, so the order given here has no
        // effect on the order of the copy.
        void Select(const QList<int>& rows) {
            for (int row : rows)
                form.FileList->SetSelected(row, true);
        }
        // Each question's text is followed by "|", which is why every expected question string in
        // the data tables ends in "|", and no question at all gives "".
        std::string Questions() const {
            std::string text;
            for (const auto& message : dialogs->Messages()) {
                if (message.kind == MessageKind::Question)
                    text += message.text + "|";
            }
            return text;
        }
        // Error texts are joined with no separator; the tests expect at most one error box, so
        // this is that box's text.
        std::string Errors() const {
            std::string text;
            for (const auto& message : dialogs->Messages()) {
                if (message.kind == MessageKind::Error)
                    text += message.text;
            }
            return text;
        }

        // Members are initialised in declaration order: the temporary root must exist before base
        // is built from it, and dialogs before the form that takes it; the form is also destroyed
        // before the root folder goes.
        test::TempFolder root;
        std::string cache;
        std::string base = root / "base/";
        std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
        TForm1 form{dialogs};
    };

private slots:
    // One selected item, DM-Deck.unr (stored bytes "new map"), copied into base with:
    // prepare: "" | exists | case (exists as maps/dm-deck.UNR) | nofolder | vanished | isfolder
    // answer: the scripted answer to a question, if any
    // expect: what base holds afterwards, as "path=bytes" ("" = the file is not there)
    void copyOutcomes_data() {
        // Each row names the cached file, how base is prepared, whether missing folders are
        // created, the scripted answer, the questions and error text expected, and what base
        // should hold.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<bool>("createFolders");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("questions");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expect");
        // The name in the question is the one already on disk, as the row for a name differing
        // only in case shows.
        const QString ask = "File DM-Deck.unr already exists, replace it?|";
        // Maps is made for every prepare but "nofolder", so this row copies into an existing,
        // empty Maps.
        QTest::newRow("new file") << "DM-Deck.unr"
                                  << "" << false << ""
                                  << ""
                                  << ""
                                  << "Maps/DM-Deck.unr=new map";
        QTest::newRow("exists, Yes") << "DM-Deck.unr"
                                     << "exists" << false << "Yes" << ask << ""
                                     << "Maps/DM-Deck.unr=new map";
        QTest::newRow("exists, No") << "DM-Deck.unr"
                                    << "exists" << false << "No" << ask << ""
                                    << "Maps/DM-Deck.unr=old";
        // The old file's name is kept: the new bytes land in dm-deck.UNR and no second file in the
        // upper case is made.
        QTest::newRow("exists in other case, Yes")
            << "DM-Deck.unr"
            << "case" << false << "Yes"
            << "File dm-deck.UNR already exists, replace it?|"
            << ""
            << "Maps/dm-deck.UNR=new map";
        // Without createFolders a missing content folder is an error, named in lower case as the
        // routing gives it, and nothing is created.
        QTest::newRow("no content folder, install")
            << "DM-Deck.unr"
            << "nofolder" << false << ""
            << ""
            << "Some files could not be copied:\nDM-Deck.unr: the folder maps does not exist"
            << "maps/DM-Deck.unr=";
        // With createFolders the lower-case maps folder is made and the copy succeeds.
        QTest::newRow("no content folder, export") << "DM-Deck.unr"
                                                   << "nofolder" << true << ""
                                                   << ""
                                                   << ""
                                                   << "maps/DM-Deck.unr=new map";
        // The stored K1.uxx is removed before the copy, so reading it fails.
        QTest::newRow("stored file vanished")
            << "DM-Deck.unr"
            << "vanished" << false << ""
            << ""
            << "Some files could not be copied:\nDM-Deck.unr: the stored file is missing"
            << "Maps/DM-Deck.unr=";
        // The expect column is empty here, so only the error text and the general checks apply.
        QTest::newRow("destination is a folder")
            << "DM-Deck.unr"
            << "isfolder" << false << ""
            << ""
            << "Some files could not be copied:\nDM-Deck.unr: a folder of that name is in the way"
            << "";
        // With createFolders on, "../DM-Deck.unr" is still refused; the expectation checks nothing
        // landed at base/DM-Deck.unr, and the later check covers the folder above base.
        QTest::newRow("name with a path")
            << "../DM-Deck.unr"
            << "" << true << ""
            << ""
            << "Some files could not be copied:\n../DM-Deck.unr: not a plain file name"
            << "DM-Deck.unr=";
        // The expected path holds a colon, which Windows cannot name; the error_code overload in
        // the check below keeps that from throwing.
        QTest::newRow("name with a colon")
            << "C:DM-Deck.unr"
            << "" << true << ""
            << ""
            << "Some files could not be copied:\nC:DM-Deck.unr: not a plain file name"
            << "maps/C:DM-Deck.unr=";
        QTest::newRow("name with a control character")
            << "DM\tDeck.unr"
            << "" << true << ""
            << ""
            << "Some files could not be copied:\nDM\tDeck.unr: not a plain file name"
            << "maps/DM\tDeck.unr=";
        // The content folder Maps is replaced by a file holding "a file", and afterwards it must
        // still hold exactly that.
        QTest::newRow("content folder is a file")
            << "DM-Deck.unr"
            << "folderisfile" << true << ""
            << ""
            << "Some files could not be copied:\nDM-Deck.unr: the content folder Maps is not a "
               "folder"
            << "Maps=a file";
#ifndef _WIN32  // symbolic links, which Wine does not make
        // The link points outside base; the later check requires the link to be replaced by a real
        // file and its target left as it was.
        QTest::newRow("destination is a link, Yes") << "DM-Deck.unr"
                                                    << "link" << false << "Yes" << ask << ""
                                                    << "Maps/DM-Deck.unr=new map";
#endif
        // A .txt file has no content folder, so nothing is copied and no question or error is
        // shown; only the general checks run.
        QTest::newRow("no content folder takes it") << "Readme.txt"
                                                    << "" << true << ""
                                                    << ""
                                                    << ""
                                                    << "";
    }

    void copyOutcomes() {
        QFETCH(QString, name);
        QFETCH(QString, prepare);
        QFETCH(bool, createFolders);
        QFETCH(QString, answer);
        QFETCH(QString, questions);
        QFETCH(QString, error);
        QFETCH(QString, expect);
        // A single cached file under key K1 holds the bytes "new map", which the expect column
        // looks for.
        Fixture f({{"K1", name.toStdString(), "new map"}});
        // Maps is made with a capital M, unlike the lower-case folders createFolders makes, so
        // rows can tell a found folder from a created one.
        if (prepare != "nofolder")
            test::MakeFolders(f.base + "Maps");
        if (prepare == "exists")
            test::WriteFile(f.base + "Maps/DM-Deck.unr", "old");
        if (prepare == "case")
            test::WriteFile(f.base + "Maps/dm-deck.UNR", "old");
        if (prepare == "vanished")
            fs::remove(f.cache + "K1.uxx");
        if (prepare == "isfolder")
            test::MakeFolders(f.base + "Maps/DM-Deck.unr/inside");
        // The empty Maps folder just made is removed first so a plain file can take its name.
        if (prepare == "folderisfile") {
            fs::remove(f.base + "Maps");
            test::WriteFile(f.base + "Maps", "a file");
        }
        if (prepare == "link") {
            test::WriteFile(f.root / "elsewhere.unr", "not to be touched");
            fs::create_symlink(f.root / "elsewhere.unr", f.base + "Maps/DM-Deck.unr");
        }
        // Only Yes and No are queued; an empty answer leaves the question unscripted.
        if (answer == "Yes")
            f.dialogs->NextAnswer(DialogButton::Yes);
        if (answer == "No")
            f.dialogs->NextAnswer(DialogButton::No);
        f.Select({0});
        f.Transfer(f.base, createFolders);
        QCOMPARE(QString::fromStdString(f.Questions()), questions);
        QCOMPARE(QString::fromStdString(f.Errors()), error);
        // Every question asked must have had a scripted answer waiting.
        QVERIFY(f.dialogs->Unscripted().empty());
        if (!expect.isEmpty()) {
            // The expect text is split at its first '=': "Maps=a file" gives the path base +
            // "Maps" and the bytes "a file", and a text with nothing after '=' means the file must
            // not exist.
            const std::string path = f.base + expect.section('=', 0, 0).toStdString();
            const std::string bytes = expect.section('=', 1).toStdString();
            std::error_code noSuchName;  // a name Windows cannot hold is no file either
            if (bytes.empty()) {
                QVERIFY2(!fs::exists(path, noSuchName), path.c_str());
            } else {
                QCOMPARE(test::ReadFile(path), bytes);
            }
        }
        // Maps must hold only the original dm-deck.UNR, no second entry named in another case.
        if (prepare == "case")
            QCOMPARE(test::ListFolder(f.base + "Maps"), std::string("dm-deck.UNR"));
        if (prepare == "link") {  // the link itself was replaced, never written through
            QVERIFY(!fs::is_symlink(f.base + "Maps/DM-Deck.unr"));
            QCOMPARE(test::ReadFile(f.root / "elsewhere.unr"), std::string("not to be touched"));
        }
        // Nothing escapes the base folder, and no temporary file stays behind.
        QVERIFY(!fs::exists(f.root / "DM-Deck.unr"));
        // Names starting ".varnhold" are the ones the copy must not leave behind inside base.
        for (const auto& entry : fs::recursive_directory_iterator(f.base)) {
            QVERIFY2(!entry.path().filename().string().starts_with(".varnhold"),
                     entry.path().string().c_str());
        }
        // A finished transfer leaves row 0 selected.
        QVERIFY(f.form.FileList->IsSelected(0));  // the selection stays
    }

    void eachKindGoesToItsFolder() {
        // Each extension is routed on its own: both .umr and .umx go to music, Pack.new.u goes by
        // its last extension to system, and the upper-case .UNR still goes to maps.
        Fixture f({{"A", "DM-Deck.UNR", "a"},
                   {"B", "Skins.utx", "b"},
                   {"C", "Song.umr", "c"},
                   {"D", "Queen.umx", "d"},
                   {"E", "Shot.uax", "e"},
                   {"F", "Pack.new.u", "f"},
                   {"G", "Botpack.int", "g"}});
        f.Select({0, 1, 2, 3, 4, 5, 6});
        f.Transfer(f.base, true);
        // Botpack.int is selected yet copied nowhere, and no message results; the folders are
        // lower case because createFolders made them.
        QCOMPARE(test::ListFolder(f.base), std::string("maps music sounds system textures"));
        QCOMPARE(test::ReadFile(f.base + "maps/DM-Deck.UNR"), std::string("a"));
        QCOMPARE(test::ReadFile(f.base + "textures/Skins.utx"), std::string("b"));
        QCOMPARE(test::ListFolder(f.base + "music"), std::string("Queen.umx Song.umr"));
        QCOMPARE(test::ReadFile(f.base + "sounds/Shot.uax"), std::string("e"));
        QCOMPARE(test::ListFolder(f.base + "system"), std::string("Pack.new.u"));
        QVERIFY(f.dialogs->Messages().empty());
    }

    void questionsComeInListOrderAndOnlySelectedItemsMove() {
        // One.unr and Three.unr already exist in Maps with old bytes; Two.unr is never selected.
        Fixture f({{"A", "One.unr", "1"}, {"B", "Two.unr", "2"}, {"C", "Three.unr", "3"}});
        test::WriteFile(f.base + "Maps/Three.unr", "old 3");
        test::WriteFile(f.base + "Maps/One.unr", "old 1");
        // Rows are selected out of order, yet the questions come in list order, so the first
        // answer, No, goes to One.unr and Yes to Three.unr.
        f.Select({2, 0});
        f.dialogs->NextAnswer(DialogButton::No);
        f.dialogs->NextAnswer(DialogButton::Yes);
        f.Transfer(f.base, false);
        QCOMPARE(f.Questions(), std::string("File One.unr already exists, replace it?|"
                                            "File Three.unr already exists, replace it?|"));
        QCOMPARE(test::ReadFile(f.base + "Maps/One.unr"), std::string("old 1"));
        QCOMPARE(test::ReadFile(f.base + "Maps/Three.unr"), std::string("3"));
        // An unselected item is not copied even though its content folder exists.
        QVERIFY(!fs::exists(f.base + "Maps/Two.unr"));
    }

    void nothingSelectedDoesNothing() {
        Fixture f({{"A", "One.unr", "1"}});
        // With no selection nothing is created in base and neither a message nor a progress step
        // is produced.
        f.Transfer(f.base, true);
        QCOMPARE(test::ListFolder(f.base), std::string());
        QVERIFY(f.dialogs->Messages().empty());
        QVERIFY(f.dialogs->ProgressSteps().empty());
    }

    void failuresAreGatheredIntoOneBoxAfterTheWalk() {
        Fixture f({{"A", "Gone.unr", "1"}, {"B", "Fine.unr", "2"}, {"C", "Sound.uax", "3"}});
        fs::remove(f.cache + "A.uxx");
        // base is removed and remade holding only Maps, so Sound.uax finds no sounds folder and
        // createFolders is off.
        fs::remove_all(f.base);
        test::MakeFolders(f.base + "Maps");
        f.Select({0, 1, 2});
        // Gone.unr fails, Fine.unr copies, Sound.uax fails; the failures are reported together
        // once the walk is done, not as they happen.
        f.Transfer(f.base, false);
        // The failures are listed in list order, one per line under the heading.
        QCOMPARE(f.Errors(), std::string("Some files could not be copied:\n"
                                         "Gone.unr: the stored file is missing\n"
                                         "Sound.uax: the folder sounds does not exist"));
        QCOMPARE(test::ReadFile(f.base + "Maps/Fine.unr"), std::string("2"));
        // The box is the last message, with the program's name as title and a single Ok button.
        const MessageRequest& box = f.dialogs->Messages().back();
        QCOMPARE(box.title, std::string("Varnhold"));
        QVERIFY(box.buttons == std::vector<DialogButton>{DialogButton::Ok});
    }

#ifndef _WIN32  // permission bits: Linux's
    // A refusal says whose it is: the stored file's, which cannot be read, or the content
    // folder's, which cannot be written into, named as it stands on disk.
    void aPermissionFailureSaysWhetherItIsTheStoredFileOrTheFolder() {
        // DM-Deck.unr's stored file will be unreadable, while Skins.utx's stored file is fine but
        // its Textures folder is not writable.
        Fixture f({{"A", "DM-Deck.unr", "1"}, {"B", "Skins.utx", "2"}});
        test::MakeFolders(f.base + "Maps");
        test::MakeFolders(f.base + "Textures");
        // Mode 0 removes every permission from the stored file; 0555 leaves Textures readable and
        // searchable but not writable.
        QCOMPARE(::chmod((f.cache + "A.uxx").c_str(), 0), 0);
        QCOMPARE(::chmod((f.base + "Textures").c_str(), 0555), 0);
        f.Select({0, 1});
        {
            // If the guard reports the permission bits are not enforced, the test is skipped with
            // its reason, since no refusal would happen.
            const test::ScopedFilePermissions permissions;
            if (!permissions.Unenforced().empty())
                QSKIP(permissions.Unenforced().c_str());
            // TransferSelection is called directly, not through Transfer, so the cache snapshot is
            // not taken while A.uxx has no permissions.
            f.form.TransferSelection(f.base, false);
        }
        // Each line says which side refused, and the folder is named Textures as it stands on
        // disk, not the lower-case routing name.
        QCOMPARE(f.Errors(),
                 std::string("Some files could not be copied:\n"
                             "DM-Deck.unr: cannot read the stored file: permission "
                             "denied\n"
                             "Skins.utx: cannot write into Textures: permission denied"));
        // Neither file arrives: nothing is left half-made in either folder.
        QCOMPARE(test::ListFolder(f.base + "Maps"), std::string());
        QCOMPARE(test::ListFolder(f.base + "Textures"), std::string());
    }
#endif

    void progressNamesEachFileAndCancelStopsBeforeTheNext() {
        Fixture f({{"A", "One.unr", "1"}, {"B", "Two.unr", "2"}, {"C", "Three.unr", "3"}});
        f.Select({0, 1, 2});
        // The dialogs report cancel once two progress steps have been shown, so the copy stops
        // before Three.unr.
        f.dialogs->CancelProgressAfter(2);
        f.Transfer(f.base, true);
        // Each step names the file and its place in the run, such as "(2 of 3)".
        QVERIFY(f.dialogs->ProgressSteps() ==
                (std::vector<std::string>{"Copying One.unr (1 of 3)", "Copying Two.unr (2 of 3)"}));
        QCOMPARE(test::ListFolder(f.base + "maps"), std::string("One.unr Two.unr"));
    }

    // Four files, all but Three.unr already in Maps ("old"), installed with these answers.
    // expect: what Maps holds afterwards, name=bytes, in list order ("" = absent)
    void replaceAnswersHoldForTheRestOfTheRun_data() {
        // answers are queued in order, questions counts the replace questions shown, expect gives
        // Maps in list order ("-" for absent), end is the information text joined with '|'.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("expect");
        QTest::addColumn<QString>("end");
        // One question is asked, for One.unr, and Yes to All then covers Two.unr and Four.unr
        // without asking.
        QTest::newRow("Yes to All") << QStringList{"YesToAll"} << 1 << "1 2 3 4"
                                    << "";
        // Yes replaces One.unr; No to All at Two.unr keeps it and Four.unr old, while Three.unr,
        // with nothing in the way, is still copied.
        QTest::newRow("No to All") << QStringList{"Yes", "NoToAll"} << 2 << "1 old 3 old"
                                   << "";
        // Cancel at Two.unr stops the run: One.unr stays replaced, Three.unr is never copied, and
        // the end message counts 1 of the 4 files.
        QTest::newRow("Cancel keeps what was done")
            << QStringList{"Yes", "Cancel"} << 2 << "1 old - old"
            << "Installed 1 of 4 files; cancelled.";
        // Only Yes is queued, so the second question goes unscripted and ends the run just as
        // Cancel does.
        QTest::newRow("Escape is Cancel while more files remain")
            << QStringList{"Yes"} << 2 << "1 old - old"
            << "Installed 1 of 4 files; cancelled.";
        // Three questions: No for One.unr, Yes for Two.unr, No for Four.unr, the last file, which
        // offers only Yes or No.
        QTest::newRow("one by one") << QStringList{"No", "Yes", "No"} << 3 << "old 2 3 old"
                                    << "";
    }

    void replaceAnswersHoldForTheRestOfTheRun() {
        QFETCH(QStringList, answers);
        QFETCH(int, questions);
        QFETCH(QString, expect);
        QFETCH(QString, end);
        Fixture f({{"A", "One.unr", "1"},
                   {"B", "Two.unr", "2"},
                   {"C", "Three.unr", "3"},
                   {"D", "Four.unr", "4"}});
        for (const char* name : {"One.unr", "Two.unr", "Four.unr"})
            test::WriteFile(f.base + "Maps/" + name, "old");
        // Script queues the words in order; an unknown word would queue nothing.
        Script(*f.dialogs, answers);
        f.Select({0, 1, 2, 3});
        f.Transfer(f.base, false);

        QStringList held;
        for (const char* name : {"One.unr", "Two.unr", "Three.unr", "Four.unr"}) {
            const std::string path = f.base + "Maps/" + name;
            // A missing file is written "-" so the joined list keeps one entry per file.
            held << (fs::exists(path) ? QString::fromStdString(test::ReadFile(path)) : "-");
        }
        QCOMPARE(held.join(' '), expect);
        std::vector<MessageRequest> asked;
        for (const MessageRequest& message : f.dialogs->Messages()) {
            if (message.kind == MessageKind::Question)
                asked.push_back(message);
        }
        QCOMPARE(int(asked.size()), questions);
        // Before the last file: the five answers, Yes the default and Escape Cancel.
        const std::vector<DialogButton> five{DialogButton::Yes, DialogButton::YesToAll,
                                             DialogButton::No, DialogButton::NoToAll,
                                             DialogButton::Cancel};
        // Four.unr is the last file, so its question is skipped here; the next test checks that
        // kind.
        for (const MessageRequest& question : asked) {
            if (question.text.find("Four.unr") != std::string::npos)
                continue;  // the last file's, Yes or No as ever
            QVERIFY(question.buttons == five);
            QVERIFY(question.defaultButton == DialogButton::Yes);
            QVERIFY(question.escapeButton == DialogButton::Cancel);
        }
        // Information messages are the end messages; with no cancel none appears and end is empty.
        QStringList information;
        for (const MessageRequest& message : f.dialogs->Messages()) {
            if (message.kind == MessageKind::Information)
                information << QString::fromStdString(message.text);
        }
        QCOMPARE(information.join('|'), end);
        // Replacing and cancelling produce no error box.
        QCOMPARE(f.Errors(), std::string());
    }

    // The last file's question keeps Yes and No, Escape answering No; each question names
    // the folder and what stands there.
    void theLastQuestionIsYesOrNoAndEachSaysWhatIsThere() {
        // Same.unr's bytes are also written into Maps, so the window finds the same file there;
        // Other.unr meets a different package under its name.
        const test::CachedFile same = SoundPackage("Same.unr");
        Fixture f({same, SoundPackage("Other.unr")});
        test::WriteFile(f.base + "Maps/Same.unr", same.bytes);
        test::WriteFile(f.base + "Maps/Other.unr", SoundPackage("Another.unr").bytes);
        // Only the first question gets a scripted No; the second, the last file's, is left
        // unscripted so Escape answers it.
        f.dialogs->NextAnswer(DialogButton::No);
        f.Select({0, 1});
        f.Transfer(f.base, false);
        QCOMPARE(f.Questions(), std::string("File Same.unr already exists, replace it?|"
                                            "File Other.unr already exists, replace it?|"));
        const MessageRequest& first = f.dialogs->Messages()[0];
        const MessageRequest& last = f.dialogs->Messages()[1];
        // The folder in the informative text ends with the platform separator.
        const std::string maps = f.base + "Maps" + kPathSeparator;
        QCOMPARE(first.informative, "The file in " + maps + " is the same as this one.");
        QCOMPARE(last.informative, "The file in " + maps + " is another version.");
        QVERIFY(last.buttons == (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No}));
        QVERIFY(last.defaultButton == DialogButton::Yes);
        QVERIFY(last.escapeButton == DialogButton::No);
        // The question left unscripted is Other.unr's, and its file keeps the other version's
        // bytes, so Escape there meant No.
        QCOMPARE(f.dialogs->Unscripted(),
                 std::vector<std::string>{"File Other.unr already exists, replace it?"});
        QCOMPARE(test::ReadFile(f.base + "Maps/Other.unr"), SoundPackage("Another.unr").bytes);
        // Two questions and nothing more: Escape on the last question is No, not a cancel, so no
        // end message follows.
        QCOMPARE(f.dialogs->Messages().size(), size_t(2));  // no end message: nothing cancelled
    }

    // Sound.unr, Cut.unr (cut short after 40 bytes) and Junk.unr (no package), once the list
    // knows their states, exported with `selected` and `answer` to the one question.
    void damagedFilesAreAskedAboutOnceNoByDefault_data() {
        // Rows index the list: 0 is Sound.unr, 1 is Cut.unr, 2 is Junk.unr; the question text
        // holds CUT where the worked-out problem is put in.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("copied");
        QTest::newRow("one, No") << QList<int>{0, 1} << "No"
                                 << "Cut.unr is damaged (CUT). Copy it anyway?"
                                 << "Sound.unr";
        QTest::newRow("one, Yes") << QList<int>{0, 1} << "Yes"
                                  << "Cut.unr is damaged (CUT). Copy it anyway?"
                                  << "Cut.unr Sound.unr";
        // Only Cut.unr is selected and no answer is queued, so the question goes unscripted and
        // nothing is copied.
        QTest::newRow("one, Escape") << QList<int>{1} << ""
                                     << "Cut.unr is damaged (CUT). Copy it anyway?"
                                     << "";
        QTest::newRow("two, No") << QList<int>{0, 1, 2} << "No"
                                 << "2 of the files are damaged:\nCut.unr (CUT)\nJunk.unr (not "
                                    "a package)\nCopy them anyway?"
                                 << "Sound.unr";
        QTest::newRow("two, Yes") << QList<int>{1, 2} << "Yes"
                                  << "2 of the files are damaged:\nCut.unr (CUT)\nJunk.unr (not "
                                     "a package)\nCopy them anyway?"
                                  << "Cut.unr Junk.unr";
        // A selection with no damaged file asks nothing.
        QTest::newRow("none") << QList<int>{0} << ""
                              << ""
                              << "Sound.unr";
    }

    void damagedFilesAreAskedAboutOnceNoByDefault() {
        QFETCH(QList<int>, selected);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(QString, copied);
        const test::CachedFile cut = SoundPackage("Cut.unr");
        // Junk.unr's bytes are not a package; Cut.unr starts as a real package and is then cut
        // short.
        Fixture f({SoundPackage("Sound.unr"), cut, {"J", "Junk.unr", "no package at all"}});
        // The stored copy keeps only its first 40 bytes, which the problem text below reports as
        // short of at least 44 header bytes.
        test::WriteFile(f.cache + cut.key + ".uxx", cut.bytes.substr(0, 40));
        // The states are awaited before the transfer, since the damaged question depends on them.
        f.form.show();  // the states are worked out once the list is drawn
        QTRY_VERIFY(f.form.FileList->StatesKnown());
        Script(*f.dialogs, {answer});
        f.Select(selected);
        f.Transfer(f.base, true);

        // The problem text is worked out here again from the routing, so the expected question
        // uses the same words the window used.
        GameInstall game;
        game.routing = test::UnrealTournamentRouting();
        const std::string problem =
            CachedFileStates(game).ProblemOf("Cut.unr", f.cache + cut.key + ".uxx");
        QCOMPARE(problem, std::string("cut short after 40 of at least 44 bytes, in the header"));
        // replace works on the fetched copy, putting the problem text where CUT stood; a row with
        // no question expects no question text at all.
        QCOMPARE(QString::fromStdString(f.Questions()),
                 question.isEmpty()
                     ? QString()
                     : question.replace("CUT", QString::fromStdString(problem)) + "|");
        // Every message in these runs has No as both default and Escape, so a damaged file is
        // never copied by pressing Enter or Escape.
        for (const MessageRequest& message : f.dialogs->Messages()) {
            QVERIFY(message.defaultButton == DialogButton::No);
            QVERIFY(message.escapeButton == DialogButton::No);
        }
        // maps is lower case because createFolders is on, and it may not exist when nothing was
        // copied.
        const std::string maps = f.base + "maps";
        QCOMPARE(QString::fromStdString(fs::exists(maps) ? test::ListFolder(maps) : ""), copied);
        QCOMPARE(f.Errors(), std::string());
    }

    // A slow destination: the bar moves by bytes within a file over the whole run, and a Cancel
    // mid-file stops that file, leaving nothing of it, and the rest untouched.
    void cancelStopsMidFileAndLeavesNothingOfIt() {
        // 8 << 20 is 8,388,608 bytes.
        const std::string big(8 << 20, 'b');  // eight of the copy's steps
        Fixture f({{"A", "One.unr", "1"}, {"B", "Big.unr", big}, {"C", "Three.unr", "3"}});
        // Each call of the pace callback sleeps 60 ms, slowing the copy so the cancel arrives
        // while Big.unr is still being written.
        f.form.SetCopyPace(
            [](uint64_t) { std::this_thread::sleep_for(std::chrono::milliseconds(60)); });
        // 1 + (1 << 20) is 1,048,577: One.unr's single byte plus the first 1,048,576 bytes of
        // Big.unr, so the cancel falls inside the big file.
        f.dialogs->CancelProgressAtBytes(1 + (1 << 20));
        f.Select({0, 1, 2});
        f.Transfer(f.base, true);

        // Big.unr leaves nothing behind and Three.unr is never started; only One.unr is in maps.
        QCOMPARE(test::ListFolder(f.base + "maps"), std::string("One.unr"));
        // The end message says Exported here, where createFolders is on, and Installed in the runs
        // without it.
        QCOMPARE(f.dialogs->MessageTexts(),
                 std::vector<std::string>{"Exported 1 of 3 files; cancelled."});
        const auto& told = f.dialogs->ProgressBytes();
        QVERIFY(!told.empty());
        // The total covers all three files: 1 + 8,388,608 + 1 = 8,388,610 bytes, and every report
        // must carry that same total.
        const uint64_t total = 1 + big.size() + 1;
        bool midFile = false;
        uint64_t last = 0;
        for (const auto& [done, all] : told) {
            QCOMPARE(all, total);
            QVERIFY(done >= last);  // never backwards
            last = done;
            // A report above 1 and below 8,388,609 shows progress was told within Big.unr, not
            // only at file boundaries.
            midFile = midFile || (done > 1 && done < 1 + big.size());
        }
        QVERIFY(midFile);
        // The last count stays below 8,388,609, the point at which Big.unr would be complete.
        QVERIFY(last < 1 + big.size());  // stopped before Big.unr was whole
        QVERIFY(f.dialogs->ProgressSteps() ==
                (std::vector<std::string>{"Copying One.unr (1 of 3)", "Copying Big.unr (2 of 3)"}));
    }

    // Eighty failures: the box names the first ten and how many more; its details all of them.
    void manyFailuresMakeOneSmallBox() {
        std::vector<test::CachedFile> files;
        // Each file's stored bytes are later removed, so every one of the 80 copies fails.
        for (int i = 0; i < 80; ++i)
            files.push_back({"K" + std::to_string(i), "Map" + std::to_string(i) + ".unr", "m"});
        Fixture f(files);
        QList<int> all;
        for (int i = 0; i < 80; ++i) {
            fs::remove(f.cache + "K" + std::to_string(i) + ".uxx");
            all << i;
        }
        f.Select(all);
        f.Transfer(f.base, true);
        // All 80 failures make a single message.
        QCOMPARE(f.dialogs->Messages().size(), size_t(1));
        const MessageRequest& box = f.dialogs->Messages()[0];
        std::string shown = "Some files could not be copied:";
        std::string details;
        // The box text takes Map0 to Map9 under the heading; the details take all 80 lines with no
        // heading.
        for (int i = 0; i < 80; ++i) {
            const std::string line = "Map" + std::to_string(i) + ".unr: the stored file is missing";
            if (i < 10)
                shown += "\n" + line;
            details += (i == 0 ? "" : "\n") + line;
        }
        // 80 failures minus the ten shown gives "and 70 more".
        QCOMPARE(box.text, shown + "\nand 70 more");
        QCOMPARE(box.details, details);
        QVERIFY(box.kind == MessageKind::Error);
    }
};

// QTEST_MAIN builds the application and runs each private slot; the .moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(WindowTransferTest)
#include "window_transfer_test.moc"
