// A Qt console program that starts and ends: the dynamic linking of Qt Core and its libraries and
// the application object, which every run of the console program pays before it reads anything.
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
