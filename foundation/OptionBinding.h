#pragma once
// Ties the controls of an option window to the fields of its record: Load
// shows the record, and every change of a control goes straight back into
// its field, so the record is the live setting, as the controls were;
// fields that are checked as a whole go back when they are left.

#include <QCheckBox>
#include <QLineEdit>
#include <functional>
#include <utility>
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

  // A field whose text goes into the record only when Commit is called (the
  // user leaves it) and `accepts` takes it; until then the record keeps the
  // value from before the edit, which Load puts back.
  void BindOnCommit(QLineEdit *edit, QString R::*field, bool (*accepts)(const QString &)) {
    R &record = record_;
    committers_.push_back({edit, [edit, &record, field, accepts] {
                             if (!accepts(edit->text()))
                               return false;
                             record.*field = edit->text();
                             return true;
                           }});
    loaders_.push_back([edit, &record, field] {
      if (edit->text() != record.*field)
        edit->setText(record.*field);
    });
  }

  // Takes the text of a field bound with BindOnCommit into the record; false
  // when refused (the record keeps its value).
  bool Commit(QLineEdit *edit) const {
    for (const auto &[bound, commit] : committers_)
      if (bound == edit)
        return commit();
    return false;
  }

  // Shows the record in the controls.
  void Load() const {
    for (const auto &load : loaders_)
      load();
  }

private:
  R &record_;
  std::vector<std::function<void()>> loaders_;
  std::vector<std::pair<QLineEdit *, std::function<bool()>>> committers_;
};
