// What a cached file holds, shown on the real window: a map's facts and screenshot and a texture
// package's strip in the row's tip, read off the window's thread; the details window a double
// click opens, with its facts, Save Picture... and Escape; and the bounded cache of pictures.
#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <map>

#include "platform/time/calendar_day.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/file_details.h"
#include "ui/file_list_model.h"
#include "ui/main.h"
#include "ui/picture_cache.h"

using namespace varnhold;

namespace {

// The picture a rich text names, as the documents of the window find it; null for none.
QImage TipPicture(const QString& tip) {
    const QRegularExpressionMatch source = QRegularExpression("<img src=\"([^\"]*)\"").match(tip);
    if (!source.hasMatch())
        return {};
    QTextDocument document;
    return document.resource(QTextDocument::ImageResource, QUrl(source.captured(1)))
        .value<QImage>();
}

test::TestTexture Texture(std::string name, uint8_t format, uint32_t width, uint32_t height) {
    test::TestTexture texture;
    texture.name = std::move(name);
    texture.format = format;
    texture.width = width;
    texture.height = height;
    return texture;
}

}  // namespace

class WindowContentsTest : public QObject {
    Q_OBJECT

    // A game whose cache holds a map with a screenshot, a map with facts and no screenshot, a
    // texture package, a package with nothing to show, a damaged map and a text file.
    struct Fixture {
        Fixture() {
            test::TestMap shot;
            shot.title = "Shot <b>Arena</b>";
            shot.author = "Ann\x1b[31mRed";
            shot.players = "4-8";
            shot.gameType = "Botpack.DeathMatchPlus";
            shot.screenshot = Texture("Shot", 5, 512, 256);  // RGBA8
            test::TestMap bare;
            bare.title = "Bare";
            test::TestTexturePackage textures;
            textures.textures = {Texture("Small", 0, 16, 16), Texture("Wide", 5, 128, 64),
                                 Texture("Block", 3, 32, 32)};

            Add("DM-Shot.unr", test::MapPackage(shot), {"Extra"});
            Add("DM-Bare.unr", test::MapPackage(bare), {});
            Add("Textures.utx", test::TexturePackage(textures), {});
            Add("Plain.u", test::PackageNeeding("Plain.u", {}), {});
            Add("DM-Cut.unr", test::MapPackage(shot), {});
            files.push_back({"0000000000000000000000000000000A", "Notes.txt", "plain words"});
            const std::string cache = test::MakeGameFolder(game, files);
            test::WriteGameIni(game + "/System", "UnrealTournament.ini", {"PurgeCacheDays=30"});
            for (const test::CachedFile& file : files)
                stored[file.name] = cache + file.key + ".uxx";
            test::WriteFile(stored["DM-Cut.unr"], bytes["DM-Cut.unr"].substr(0, 40));
            form.show();
            dialogs->NextFolder(game);
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            PictureCache::Shared().Clear();  // each case reads its own files
        }
        void Add(const std::string& name, test::TestPackage package,
                 const std::vector<std::string>& needs) {
            package.guid = test::GuidFor(name);
            for (const std::string& need : needs)
                package.extra.push_back({"Core", "Package", 0, need});
            bytes[name] = test::WritePackage(package).bytes;
            files.push_back({test::KeyOf(package.guid), name, bytes[name]});
            guids[name] = test::KeyOf(package.guid);
        }
        int Row(const QString& name) const {
            for (int i = 0; i < form.FileList->Count(); ++i) {
                if (form.FileList->Text(i) == name)
                    return i;
            }
            return -1;
        }
        QPoint Centre(const QString& name) const {
            return form.FileList->ItemRect(Row(name)).center();
        }
        QString Tip(const QString& name) const { return form.FileList->TipAt(Centre(name)); }
        // The mouse comes to rest on the item: the list is asked for its tip there.
        void RestOn(const QString& name) const {
            QWidget* viewport = form.FileList->viewport();
            QCursor::setPos(viewport->mapToGlobal(Centre(name)));
            QHelpEvent rest(QEvent::ToolTip, Centre(name), viewport->mapToGlobal(Centre(name)));
            QApplication::sendEvent(viewport, &rest);
        }
        TFileDetails* OpenDetails(const QString& name) {
            QTest::mouseDClick(form.FileList->viewport(), Qt::LeftButton, Qt::NoModifier,
                               Centre(name));
            return form.findChild<TFileDetails*>();
        }

        test::TempFolder root;
        std::string game = root / "UnrealTournament";
        std::vector<test::CachedFile> files;
        std::map<std::string, std::string> bytes;
        std::map<std::string, std::string> guids;
        std::map<std::string, std::string> stored;
        std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
        TForm1 form{dialogs};
    };

private slots:
    void aMapsTipShowsItsFactsAndThenItsScreenshot() {
        Fixture f;
        QTRY_VERIFY(f.form.FileList->StatesKnown());
        const QString before = f.Tip("DM-Shot.unr");
        // What the tip shows the moment the read is in, the list's own handling done.
        QString shownOnceRead;
        const auto* model = qobject_cast<TFileListModel*>(f.form.FileList->model());
        QObject::connect(model, &TFileListModel::contentsRead, &f.form,
                         [&] { shownOnceRead = QToolTip::isVisible() ? QToolTip::text() : ""; });
        f.RestOn("DM-Shot.unr");
        QTRY_VERIFY(f.Tip("DM-Shot.unr").contains("Title: "));
        const QString tip = f.Tip("DM-Shot.unr");
        // Escaped as the names are: text, never markup, and nothing turned around.
        QVERIFY(tip.contains("Title: Shot &lt;b&gt;Arena&lt;/b&gt;"));
        QVERIFY(tip.contains("Author: Ann\\x1b[31mRed"));
        QVERIFY(tip.contains("Players: 4-8"));
        // The state sentence stays, below the facts; the picture comes first.
        QVERIFY(!before.isEmpty());
        QVERIFY(tip.indexOf("<img") < tip.indexOf("Title: "));
        QVERIFY(tip.indexOf("Players: ") < tip.indexOf("The game deletes this cached file on "));
        const QImage picture = TipPicture(tip);
        QCOMPARE(picture.size(), QSize(256, 128));  // scaled to 256 wide
        // The mouse still rests there: the tip showed again at once, with the picture.
        QVERIFY(shownOnceRead.contains("Title: Shot"));
        QVERIFY(shownOnceRead.contains("<img"));
    }

    void aTexturePackagesTipShowsAStripOfItsTextures() {
        Fixture f;
        f.RestOn("Textures.utx");
        QTRY_VERIFY(f.Tip("Textures.utx").contains("<img"));
        const QImage strip = TipPicture(f.Tip("Textures.utx"));
        // Three cells of 64 pixels with a little room between them.
        QCOMPARE(strip.height(), kTipStripSide);
        QVERIFY(strip.width() >= 3 * kTipStripSide && strip.width() < 4 * kTipStripSide);
        QVERIFY(!f.Tip("Textures.utx").contains("Title: "));
    }

    // A file with nothing to show, a damaged one and one that is no package keep the tip they
    // always had; a map without a screenshot shows its facts alone.
    void aFileWithNothingToShowKeepsItsTip() {
        Fixture f;
        QTRY_VERIFY(f.form.FileList->StatesKnown());
        std::map<QString, QString> before;
        for (const QString name : {"Plain.u", "DM-Cut.unr", "Notes.txt"})
            before[name] = f.Tip(name);
        for (const QString name : {"Plain.u", "DM-Cut.unr", "Notes.txt", "DM-Bare.unr"})
            f.RestOn(name);
        QTRY_VERIFY(f.Tip("DM-Bare.unr").contains("Title: Bare"));
        QVERIFY(!f.Tip("DM-Bare.unr").contains("<img"));
        // The reads are done one after another: the last asked for is done last.
        for (const QString name : {"Plain.u", "DM-Cut.unr", "Notes.txt"})
            QCOMPARE(f.Tip(name), before[name]);
        QVERIFY(f.Tip("DM-Cut.unr").contains("Damaged: "));
    }

    void doubleClickOpensTheDetailsAndSavesThePicture() {
        Fixture f;
        test::WriteFile(f.game + "/System/Engine.u",
                        test::WritePackage(test::PackageNeeding("Engine", {})).bytes);
        TFileDetails* details = f.OpenDetails("DM-Shot.unr");
        QVERIFY(details != nullptr);
        QVERIFY(f.form.FileList->IsSelected(f.Row("DM-Shot.unr")));  // the click still selects
        QTRY_VERIFY(details->Ready());
        QCOMPARE(details->Fact("Title"), QString("Shot <b>Arena</b>"));
        QCOMPARE(details->Fact("Author"), QString("Ann\\x1b[31mRed"));
        QCOMPARE(details->Fact("Players"), QString("4-8"));
        QCOMPARE(details->Fact("Game type"), QString("Botpack.DeathMatchPlus"));
        QCOMPARE(details->Fact("GUID"), QString::fromStdString(f.guids["DM-Shot.unr"]));
        QVERIFY(details->Fact("Version").startsWith("69"));
        QCOMPARE(details->Fact("Size"), QString::number(f.bytes["DM-Shot.unr"].size()) + " bytes");
        QCOMPARE(details->Fact("Stored file"), QString::fromStdString(f.stored["DM-Shot.unr"]));
        QVERIFY(details->Fact("State").startsWith("The game deletes this cached file on "));
        QCOMPARE(details->Fact("Purge day"), QString::fromStdString(DayText(LocalToday() + 30)));
        QCOMPARE(details->Fact("Needs"),
                 QString("Botpack: missing\nExtra: missing\nEngine: installed"));
        QCOMPARE(details->FullPicture().size(), QSize(512, 256));

        const std::string saved = f.root / "shot.png";
        f.dialogs->NextSaveFile(saved);
        QTest::mouseClick(details->SavePictureBtn, Qt::LeftButton);
        QCOMPARE(f.dialogs->SavePrompts(), std::vector<std::string>{"Save Picture: DM-Shot.png"});
        QImage png(QString::fromStdString(saved));
        QCOMPARE(png.size(), QSize(512, 256));
        QCOMPARE(png.convertToFormat(QImage::Format_RGBA8888),
                 details->FullPicture().convertToFormat(QImage::Format_RGBA8888));
        QVERIFY(f.dialogs->Messages().empty());

        // Saving over it asks first; No keeps the file as it is.
        test::WriteFile(saved, "mine");
        f.dialogs->NextSaveFile(saved);
        f.dialogs->NextAnswer(DialogButton::No);
        QTest::mouseClick(details->SavePictureBtn, Qt::LeftButton);
        QCOMPARE(f.dialogs->MessageTexts(),
                 std::vector<std::string>{"File shot.png already exists, replace it?"});
        QCOMPARE(test::ReadFile(saved), std::string("mine"));

        const QPointer<TFileDetails> open = details;
        QTest::keyClick(details, Qt::Key_Escape);
        QTRY_VERIFY(open.isNull());
    }

    // A file with no picture: the button has nothing to save; a texture package's picture is
    // a sheet of its textures.
    void theDetailsOfFilesWithoutAScreenshot() {
        Fixture f;
        TFileDetails* bare = f.OpenDetails("DM-Bare.unr");
        QTRY_VERIFY(bare->Ready());
        QCOMPARE(bare->Fact("Title"), QString("Bare"));
        QCOMPARE(bare->Fact("Screenshot"), QString("none"));
        QVERIFY(bare->FullPicture().isNull());
        QVERIFY(!bare->SavePictureBtn->isEnabled());
        bare->close();
        QTRY_VERIFY(f.form.findChild<TFileDetails*>() == nullptr);

        TFileDetails* textures = f.OpenDetails("Textures.utx");
        QTRY_VERIFY(textures->Ready());
        QCOMPARE(textures->Fact("Textures"), QString("3"));
        QVERIFY(!textures->FullPicture().isNull());
        QVERIFY(textures->SavePictureBtn->isEnabled());
        textures->close();
        QTRY_VERIFY(f.form.findChild<TFileDetails*>() == nullptr);

        TFileDetails* cut = f.OpenDetails("DM-Cut.unr");
        QTRY_VERIFY(cut->Ready());
        QVERIFY(cut->Fact("Problem").contains("cut short"));
        QVERIFY(cut->Fact("State").contains("Damaged: "));
        QVERIFY(cut->FullPicture().isNull());
    }

    // However many large pictures come, the cache keeps no more than its bound: the least
    // recently used go, and one larger than the bound is not kept at all.
    void theCacheKeepsToItsBound() {
        QCOMPARE(PictureCache::Shared().MaxBytes(), qsizetype{32} << 20);
        PictureCache cache(4 << 20);
        QImage large(512, 512, QImage::Format_RGBA8888);  // 1 MiB
        large.fill(Qt::red);
        for (int i = 0; i < 40; ++i) {
            QVERIFY(cache.Put(QString::number(i), {{"Title: " + QString::number(i)}, large, {}}));
            QVERIFY(cache.Bytes() <= cache.MaxBytes());
            QVERIFY(cache.Find(QString::number(i)) != nullptr);
        }
        QVERIFY(cache.Find("0") == nullptr);
        QVERIFY(cache.Find("38") != nullptr);
        QImage huge(2048, 1024, QImage::Format_RGBA8888);  // 8 MiB
        huge.fill(Qt::blue);
        QVERIFY(!cache.Put("38", {{}, huge, {}}));
        QVERIFY(cache.Find("38") == nullptr);  // nor the old entry under its key
        QVERIFY(cache.Bytes() <= cache.MaxBytes());
    }
};

QTEST_MAIN(WindowContentsTest)
#include "window_contents_test.moc"
