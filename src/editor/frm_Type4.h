#pragma once
// The generate-form dialog: before a form of one view is generated, it asks for the main table and
// for how the "from" and "to" field of each range stand: on one line (the "to" field after its
// "from" field, under two column headers) or on lines of their own under a row label.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frm_Type4 : public QDialog {
    Q_OBJECT
  public:
    explicit frm_Type4(QWidget* parent = nullptr);

    // Captions from their label codes; a known main table is shown and cannot be changed.
    void Form_Load();
    // OK: takes the layout; with a table code fit for a query it takes the table and closes,
    // otherwise the dialog stays open.
    void cmdOk_Click();
    // Cancel, Esc and the close box: nothing is generated.
    void cmdCancel_Click();

    QLineEdit* txtTablename() const { return txtTablename_; }
    QCheckBox* chkSeperate() const { return chkSeperate_; }
    QLabel* lblTable() const { return lblTable_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

  public slots:
    void reject() override;

  private:
    QLineEdit* txtTablename_ = nullptr;
    QCheckBox* chkSeperate_ = nullptr;
    QLabel* lblTable_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};
