#pragma once
#include <QDialog>

// "关于QXR4.0": product, version, what it does, and where to get help.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
};
