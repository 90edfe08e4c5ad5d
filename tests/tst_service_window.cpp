// The window's single conversion end to end, with regeo-service answering.

#include "modalhelper.h"
#include "serviceprocess.h"
#include "testservicebase.h"

#include "ui/mainwindow.h"

#include <QtTest>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>

class TestServiceWindow : public QObject
{
    Q_OBJECT

private slots:
    void statusMessages();
};

void TestServiceWindow::statusMessages()
{
    ServiceProcess service;
    QVERIFY2(service.start(), service.output().constData());
    setServiceBase(service.base());
    MainWindow window;
    window.show();
    auto convert = [&](const char *x, const char *y) {
        window.findChild<QLineEdit *>("xlineEdit")->setText(x);
        window.findChild<QLineEdit *>("ylineEdit")->setText(y);
        QTest::mouseClick(window.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    };
    convert("40539189", "3677506");
    // Read with no wait, since the reply has to be handled before the click returns.
    const QString status = window.statusBar()->currentMessage();
    // The distance follows from the service's tables, so its digits are left open while the names
    // must match.
    QVERIFY2(QRegularExpression("^最近位置: 江苏省盐城市大丰区  距离该点约\\d+米$").match(status).hasMatch(),
             qPrintable(status));
    QVERIFY(window.findChild<QTextBrowser *>("textBrowser")->toPlainText().startsWith("经度：120.42039"));

    SeenBox box;
    closeNextMessageBox(&box);
    // Zone 24 fits neither zone range, so the point looked up is 0.0, 0.0. The service answers
    // that with empty names and distance 0, which the window reports as no place found.
    convert("24539189", "3677506");
    QVERIFY(box.shown);
    QCOMPARE(window.statusBar()->currentMessage(), QString("未找到位置点"));
    QVERIFY(service.stop());
}

QTEST_MAIN(TestServiceWindow)
#include "tst_service_window.moc"
