/*
 * Implements a left-to-right pocket calculator and the dialog that drives it. CalculatorEngine
 * keeps the display text, an accumulator, the pending operator and the fresh and error flags.
 * Button clicks and typed keys both go through press(), which maps captions and characters to one
 * engine call each. The dialog then copies display() into a read-only line edit.
 */
#include "Calculator.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

double CalculatorEngine::current() const { return m_display.toDouble(); }

void CalculatorEngine::digit(int d)
{
    if (m_error)
        clear();
    // A fresh number or a lone 0 is replaced rather than extended, and typing stops extending the
    // number at 16 characters.
    if (m_fresh || m_display == QLatin1String("0"))
        m_display = QString::number(d);
    else if (m_display.size() < 16)
        m_display += QString::number(d);
    m_fresh = false;
}

void CalculatorEngine::point()
{
    if (m_error)
        clear();
    if (m_fresh) {
        m_display = QStringLiteral("0.");
        m_fresh = false;
    } else if (!m_display.contains(QLatin1Char('.'))) {
        m_display += QLatin1Char('.');
    }
}

// Folds the displayed number into the accumulator with the pending operator; with none pending,
// the number simply becomes the accumulator. For 2 + 3 × 4 =, pressing × turns acc 2 and pending +
// into 5, and = turns 5 × 4 into 20.
void CalculatorEngine::apply()
{
    const double x = current();
    if (m_pending.isNull()) {
        m_acc = x;
        return;
    }
    switch (m_pending.unicode()) {
    case '+': m_acc += x; break;
    case '-': m_acc -= x; break;
    case '*': m_acc *= x; break;
    case '/':
        // Division by zero shows the message, drops the operator and sets m_error. Operators are
        // then ignored until the next digit or point starts over.
        if (x == 0) {
            m_error = true;
            m_display = QStringLiteral("不能除以零");
            m_pending = QChar();
            return;
        }
        m_acc /= x;
        break;
    }
    m_display = QString::number(m_acc, 'g', 15);
}

void CalculatorEngine::op(QChar o)
{
    if (m_error)
        return;
    // A second operator pressed right after another only replaces it, since m_fresh is still set
    // and an operator is pending.
    if (!m_fresh || m_pending.isNull())
        apply();
    m_pending = o;
    m_fresh = true;
}

void CalculatorEngine::equals()
{
    if (m_error || m_pending.isNull())
        return;
    apply();
    // Clearing the operator means a following operator takes the shown result as its left operand,
    // so a chain continues from it.
    m_pending = QChar();
    m_fresh = true;
}

void CalculatorEngine::clear()
{
    m_display = QStringLiteral("0");
    m_acc = 0;
    m_pending = QChar();
    m_fresh = true;
    m_error = false;
}

TfrmCalculator::TfrmCalculator(QWidget *parent)
    : QDialog(parent)
    , m_display(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmCalculator"));
    setWindowTitle(QStringLiteral("tarnhol计算器"));
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignRight);
    m_display->setAccessibleName(QStringLiteral("计算结果"));
    QFont f = m_display->font();
    f.setPointSize(f.pointSize() + 6);
    m_display->setFont(f);
    m_display->setText(m_engine.display());

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_display, 0, 0, 1, 4);
    const QStringList keys = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("÷"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("×"),
                              QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("−"),
                              QStringLiteral("0"), QStringLiteral("."), QStringLiteral("="), QStringLiteral("+")};
    for (int i = 0; i < keys.size(); ++i) {
        auto *b = new QPushButton(keys.at(i), this);
        // Without auto-default a focused button ignores Enter, so keyPressEvent receives Return
        // and turns it into =.
        b->setAutoDefault(false);
        b->setMinimumSize(48, 40);
        connect(b, &QPushButton::clicked, this, [this, k = keys.at(i)] { press(k); });
        // The sixteen keys fill rows 1 to 4, four per row: index 3 (÷) lands at row 1 column 3 and
        // index 15 (+) at row 4 column 3, while C spans row 5.
        grid->addWidget(b, 1 + i / 4, i % 4);
    }
    auto *clear = new QPushButton(QStringLiteral("C"), this);
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, [this] { press(QStringLiteral("C")); });
    grid->addWidget(clear, 5, 0, 1, 4);
    setFixedSize(sizeHint());
}

void TfrmCalculator::press(const QString &key)
{
    if (key.size() == 1 && key.at(0).isDigit())
        m_engine.digit(key.at(0).digitValue());
    else if (key == QLatin1String("."))
        m_engine.point();
    else if (key == QLatin1String("+"))
        m_engine.op(QLatin1Char('+'));
    else if (key == QStringLiteral("−") || key == QLatin1String("-"))
        m_engine.op(QLatin1Char('-'));
    else if (key == QStringLiteral("×") || key == QLatin1String("*"))
        m_engine.op(QLatin1Char('*'));
    else if (key == QStringLiteral("÷") || key == QLatin1String("/"))
        m_engine.op(QLatin1Char('/'));
    else if (key == QLatin1String("="))
        m_engine.equals();
    else if (key == QLatin1String("C"))
        m_engine.clear();
    m_display->setText(m_engine.display());
}

void TfrmCalculator::keyPressEvent(QKeyEvent *event)
{
    const QString t = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        press(QStringLiteral("="));
    else if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Delete)
        press(QStringLiteral("C"));
    else if (!t.isEmpty() && QStringLiteral("0123456789.+-*/=").contains(t))
        press(t);
    else
        QDialog::keyPressEvent(event);
}
