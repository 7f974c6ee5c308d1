#pragma once
// Ties the controls of an option window to the fields of its record: Load
// shows the record, and every change of a control goes straight back into
// its field, so the record is the live setting, as the controls were.

#include <QCheckBox>
#include <QLineEdit>
#include <functional>
#include <vector>

template <class R> class TOptionBinding {
public:
  explicit TOptionBinding(R &record) : record_(record) {}

  void Bind(QCheckBox *box, bool R::*field) {
    R &record = record_;
    QObject::connect(box, &QCheckBox::toggled, box,
                     [&record, field](bool on) { record.*field = on; });
    loaders_.push_back([box, &record, field] {
      if (box->isChecked() != record.*field)
        box->setChecked(record.*field);
    });
  }

  // With `accepts`, only a text it accepts goes into the field: the record
  // keeps the last good value while the control shows a refused one.
  void Bind(QLineEdit *edit, QString R::*field, bool (*accepts)(const QString &) = nullptr) {
    R &record = record_;
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [&record, field, accepts](const QString &text) {
                       if (!accepts || accepts(text))
                         record.*field = text;
                     });
    loaders_.push_back([edit, &record, field] {
      // Only a changed text is set: a field's change handlers act on
      // changes alone, and the cursor stays where the user left it.
      if (edit->text() != record.*field)
        edit->setText(record.*field);
    });
  }

  // Shows the record in the controls.
  void Load() const {
    for (const auto &load : loaders_)
      load();
  }

private:
  R &record_;
  std::vector<std::function<void()>> loaders_;
};
