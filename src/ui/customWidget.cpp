/*
 * Lays out the hint from top to bottom: a heading, the sample lines in a text browser, a note on
 * the ellipsis and a button that closes it.
 */
#include "customWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

HintDialog::HintDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("提示"));

    auto *label = new QLabel(tr("文本格式如下："), this);
    label->setAlignment(Qt::AlignLeft);

    auto *hintContent = new QTextBrowser(this);
    // Set as plain text, so the line breaks show as they stand.
    hintContent->setPlainText(QStringLiteral("40537842 3693672\n40539189 3677506\n40538402 3678624\n……"));

    auto *notelabel = new QLabel(tr("注：省略号只是表示延续，实际内容中勿加！"), this);
    notelabel->setAlignment(Qt::AlignLeft);

    auto *okBtn = new QPushButton(tr("确认"), this);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout;
    layout->addWidget(label);
    layout->addWidget(hintContent);
    layout->addWidget(notelabel);
    layout->addWidget(okBtn);
    setLayout(layout);
}
