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

    QLabel *Label7;
    QGroupBox *Frame2;
    QLabel *Label4;
    QLineEdit *Text4;
    QLabel *Label5;
    QLineEdit *Text5;
    QLabel *Label6;
    QLineEdit *Text6;
    QPushButton *Command2;
    QGroupBox *Frame1;
    QLabel *Label1;
    QLineEdit *Text1;
    QLabel *Label2;
    QLineEdit *Text2;
    QLabel *Label3;
    QLabel *Label11;
    QPushButton *Command1;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label10;
    QPushButton *Command3;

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
