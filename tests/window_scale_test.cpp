// The window and its dialogs at twice the scale, on a screen of 800 × 600 pixels: 400 × 300 at
// that scale, less than the folder picker's usual size.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "platform/dialogs/qt_folder_picker.h"

using namespace varnhold;

class WindowScaleTest : public QObject {
    Q_OBJECT

private slots:
    // The picker, OK and Cancel too, stays within the screen's available area, and keeps its
    // usual size where the screen has room for it.
    void theFolderPickerFitsTheScreen_data() {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("a folder") << QString();
        QTest::newRow("a file to write") << QString("DM-Deck16.png");
    }

    void theFolderPickerFitsTheScreen() {
        QFETCH(QString, fileName);
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        FolderPicker picker(nullptr, "Please select your Unreal Tournament directory", fileName);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        const QRect available = picker.screen()->availableGeometry();
        QVERIFY(available.height() < 420);
        QTRY_VERIFY2(available.contains(picker.frameGeometry()),
                     qPrintable(QString("%1,%2 %3x%4")
                                    .arg(picker.frameGeometry().x())
                                    .arg(picker.frameGeometry().y())
                                    .arg(picker.frameGeometry().width())
                                    .arg(picker.frameGeometry().height())));
        for (QAbstractButton* button : picker.findChild<QDialogButtonBox*>()->buttons()) {
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY(available.contains(onScreen));
        }
        QCOMPARE(picker.width(), 360);  // as wide as ever: the screen has room for that
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    WindowScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_scale_test.moc"
