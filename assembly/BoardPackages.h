#pragma once
// The job's packages as the assembly view draws them: each package's box
// and drawing texts from the job's local decals, with the texts parsed once.
// The view paints from here and never from the table; the cache is rebuilt
// when the local decals change and are open again.

#include "ID_Draw.h"
#include "LineItems.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>

class TDataTable;

struct TBoardPackage {
  TDecalExtent Extent; // box (mils), Pins, Outline
  QString Pads;
  QString Bodyline;
  TDrawCommands PinDrawing, PadDrawing, OutlineDrawing, BodyDrawing;
};

// A package record turned into what the view draws (texts parsed).
TBoardPackage MakeBoardPackage(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY,
                               const QString &pins, const QString &pads, const QString &outline,
                               const QString &bodyline);

class TBoardPackages {
public:
  TBoardPackages() = default;
  ~TBoardPackages();
  TBoardPackages(const TBoardPackages &) = delete;
  TBoardPackages &operator=(const TBoardPackages &) = delete;

  // The package of that exact name; nullptr when the job has none.
  const TBoardPackage *Find(const QString &name);
  // The local decals were open when the cache was last filled.
  bool TableOpen();
  // Fills the cache again at the next look-up.
  void Invalidate() { stale_ = true; }
  // Whether its box is known; for the extents and centre look-ups.
  bool BoxOf(const QString &name, TID_Rect &box);

private:
  void Refresh();
  void Watch(TDataTable *table);

  QHash<QString, TBoardPackage> packages_;
  QPointer<TDataTable> table_;
  QMetaObject::Connection changed_, rowChanged_, destroyed_;
  bool stale_ = true;
  bool open_ = false;
};
