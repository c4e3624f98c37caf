// The tool: the real window on Qt, with the application's wiring as its event sink.
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/wiring.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_text.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Every text of the window is Chinese; the file dialogs and their questions should be too.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    const QString directory = QCoreApplication::applicationDirPath();
    // The program's folder is also where relative names and the first file dialog start.
    QDir::setCurrent(directory);

    QtPlatform platform(platform::qt::PathFromQString(directory));
    platform.SetEventSink([&platform](const platform::Event& e) { app::Dispatch(platform, e); });
    platform.Start();
    return QApplication::exec();
}
