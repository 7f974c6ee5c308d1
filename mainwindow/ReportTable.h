#pragma once
// The report table (TW_Data->ReportTable) filled from the line items: one
// row per line item and section, taking the parts a filter accepts. The
// printed bills, the labels and the CSV bill all read it.

#include <QString>
#include <cstdint>

// Which parts of a line item a section takes; all false after
// ClearReportOptions.
struct TReportFilter {
  bool NotStuffed = false; // parts not stuffed, with no further test
  bool Top = false, Bot = false;
  bool Mach = false, Hand = false;
  bool SMT = false, THT = false;
  bool UnAssignedPN = false; // only parts numbered "UNASSIGNED"
  bool AssignedPN = false;   // only parts with a part number
};

void ClearReportOptions(TReportFilter &Options);

// Adds one section of rows for the line items of the last build, titled
// Title. Counter belongs to the caller and starts a run at 0: the table is
// then defined anew and the counter becomes 1; each row takes the counter
// as its Find and counts it up.
void FillReportTable(int32_t &Counter, const TReportFilter &Options, const QString &Title);
