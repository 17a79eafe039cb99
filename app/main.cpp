// Varnhold: lists the files Unreal Tournament cached from servers under their real names and
// copies the chosen ones into the game's content folders or an export folder.
#include <QApplication>

#include "app_icon.h"
#include "main.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Varnhold");
    QApplication::setWindowIcon(varnhold::AppIcon());

    varnhold::TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
