#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;

// A four-function calculator, the stand-in where the desktop has no calculator program.
// The engine works left to right like a pocket calculator: "2 + 3 × 4 =" gives 20.
class CalculatorEngine
{
public:
    void digit(int d);
    void point();
    void op(QChar o);   // '+', '-', '*', '/'
    void equals();
    void clear();
    QString display() const { return m_display; }

private:
    double current() const;
    void apply();
    QString m_display = QStringLiteral("0");
    double m_acc = 0;
    QChar m_pending;
    bool m_fresh = true;  // the next digit starts a new number
    bool m_error = false;
};

class TfrmCalculator : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCalculator(QWidget *parent = nullptr);
    CalculatorEngine &engine() { return m_engine; }
    void press(const QString &key); // the caption of a button: "7", "+", "×", "=", "C" ...

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    CalculatorEngine m_engine;
    QLineEdit *m_display;
};
