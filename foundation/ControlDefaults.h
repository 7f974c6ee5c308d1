#pragma once
// The state a window's controls start with, kept so that every opening of a
// window created once at start-up can begin where the first one did: check
// marks, slider positions and field texts as the form file sets them.

#include <QList>
#include <QPointer>
#include <QString>
#include <initializer_list>

class QAbstractButton;
class QAbstractSlider;
class QLineEdit;
class QWidget;

class TControlDefaults {
public:
  // Keeps the state of every check box, radio button, slider and edit field
  // of the window, except those named (and their children).
  void Capture(QWidget *window, std::initializer_list<QWidget *> except = {});
  // Puts the kept state back without any change signal.
  void Restore() const;

private:
  struct TButton {
    QPointer<QAbstractButton> Control;
    bool Checked;
  };
  struct TSlider {
    QPointer<QAbstractSlider> Control;
    int Value;
  };
  struct TField {
    QPointer<QLineEdit> Control;
    QString Text;
  };
  QList<TButton> buttons_;
  QList<TSlider> sliders_;
  QList<TField> fields_;
};
