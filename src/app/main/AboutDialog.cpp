/*
 * Lays out an about box with a 64-pixel pictogram tile on the left and a rich-text description on
 * the right. The description carries the product summary, the web address and the support contact.
 * A single OK button sits under both and accepts the dialog.
 */
#include "AboutDialog.h"
#include "Artwork.h"
#include "HelpLinks.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于QXR4.0"));
    auto *picture = new QLabel(this);
    // accent(2) is the colour the splash screen's tile uses, so the two pictures match.
    picture->setPixmap(Artwork::tile(MainCommands::Art::People, 64, Artwork::accent(2)));
    picture->setAlignment(Qt::AlignTop);
    auto *text = new QLabel(this);
    text->setTextFormat(Qt::RichText);
    text->setOpenExternalLinks(true);
    // %1 fills the link target and %2 the text the reader sees, so the two may differ;
    // setOpenExternalLinks lets a click open the link in the system browser.
    text->setText(QStringLiteral("<h3>QXR 客户管理 4.0</h3>"
                                 "<p>面向中小贸易和服务企业的客户关系管理软件：客户与联系人、业务与业务员、"
                                 "日程安排、应收应付账款、图表分析、邮件群发与信封打印。</p>"
                                 "<p>数据保存在一个数据库中，可在单机上使用，也可由多台工作站共享。</p>"
                                 "<p>网址：<a href=\"%1\">%2</a><br>技术支持：%3</p>")
                      .arg(HelpLinks::webSiteUrl().toString(), HelpLinks::webAddressText(), HelpLinks::supportAddress()));
    text->setWordWrap(true);
    text->setMinimumWidth(340);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addWidget(picture);
    // The stretch factor of 1 gives the text any spare width, and its 340-pixel minimum with word
    // wrap keeps it from collapsing to a narrow column.
    row->addWidget(text, 1);
    auto *l = new QVBoxLayout(this);
    l->addLayout(row);
    l->addWidget(buttons);
}
