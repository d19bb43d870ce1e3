#pragma once

#include "cardapi.h"
#include "cardtable.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The program's one window. It lays out its controls at their design
// measures and routes their events to the card commands and the shutdown.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    Form1(CardApi &cards, const CardTable &table, QWidget *parent = nullptr);

    // Whether the window's close has given the cards back.
    bool unloaded() const { return m_unloaded; }

    // The status line, which is also the window's description.
    void showStatus(const QString &text);

    QLabel *Label7 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Text4 = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Text5 = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *Text6 = nullptr;
    QPushButton *Command2 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label11 = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;
    QPushButton *Command3 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setTabOrder();
    void connectEvents();
    void readCard();
    void writeCard();

    CardApi &m_cards;
    const CardTable &m_table;
    bool m_unloaded = false;
};
