// Varnhold: lists the files Unreal Tournament cached from servers under their real names and
// copies the chosen ones into the game's content folders or an export folder.
#include <QApplication>
#include <iostream>
#include <memory>
#include <utility>

#include "app/command_line.h"
#include "ui/app_icon.h"
#include "ui/main.h"

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = varnhold::AnswerCommandLine(argc, argv, std::cout))
        return *status;

    // The cache is read while Qt starts and the window is built: a large cache then costs the
    // time to open the window once, not twice.
    auto startupRead = std::make_unique<varnhold::StartupCacheRead>();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Varnhold");
    QApplication::setWindowIcon(varnhold::AppIcon());

    varnhold::TForm1 Form1;
    Form1.UseStartupRead(std::move(startupRead));
    Form1.show();
    return QApplication::exec();
}
