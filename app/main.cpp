#include <QApplication>

#include "bmmain.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!Main())
        return 0;
    return app.exec();
}
