// An lupdate run over the sources finds every text of the window under the context
// the window looks it up in, so that a translation could be made of them all.

#include <QtTest>
#include <QXmlStreamReader>

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void everyWindowTextIsFound();
};

void TestTranslations::everyWindowTextIsFound()
{
    QTemporaryDir dir;
    const QString ts = dir.filePath("gkconvert.ts");
    QProcess lupdate;
    // A program that cannot start also makes waitForFinished return false, so the check below
    // covers a missing lupdate as well as a hang.
    lupdate.start(LUPDATE_PROGRAM, {"-silent", SOURCE_DIR "/src", "-ts", ts});
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);

    // Keyed by context and source text together: a text found only under another context does not
    // count.
    QSet<QPair<QString, QString>> found;
    QFile file(ts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // A TS file puts each context's name before its messages, so the last name read belongs to
    // every source that follows.
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.isStartElement() && xml.name() == QLatin1String("source"))
            found.insert({context, xml.readElementText()});
    }
    // atEnd() is also true after a parse error, which would leave the set cut short.
    QVERIFY(!xml.hasError());

    QFile texts(TEST_DATA_DIR "/window-texts.txt");
    QVERIFY(texts.open(QIODevice::ReadOnly));
    int checked = 0;
    for (const QByteArray &raw : texts.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The first tab splits the line: with "Page\tOpen", tab is 4, giving "Page" and "Open".
        const int tab = line.indexOf('\t');
        const QPair<QString, QString> wanted{line.left(tab), line.mid(tab + 1)};
        QVERIFY2(found.contains(wanted), qPrintable(wanted.first + ": \"" + wanted.second + "\""));
        ++checked;
    }
    // Keeps an empty or truncated list from passing unnoticed; 31 entries is the least accepted.
    QVERIFY(checked > 30);
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
