// Varnhold: lists the files Unreal Tournament cached from servers under their real names and
// copies the chosen ones into the game's content folders or an export folder.
#include <QApplication>
#include <iostream>

#include "app_icon.h"
#include "command_line.h"
#include "main.h"

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = varnhold::AnswerCommandLine(argc, argv, std::cout))
        return *status;

    QApplication application(argc, argv);
    QApplication::setApplicationName("Varnhold");
    QApplication::setWindowIcon(varnhold::AppIcon());

    varnhold::TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
