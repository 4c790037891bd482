#include "main_window.hpp"

#include <QApplication>

int main(int argc, char* argv[])
{
    // These three scope the per-user settings store.
    QApplication::setApplicationName(QStringLiteral("helixor"));
    QApplication::setOrganizationName(QStringLiteral("Helixor"));
    QApplication::setOrganizationDomain(QStringLiteral("helixor.example.org"));

    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
