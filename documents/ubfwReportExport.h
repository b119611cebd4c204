#pragma once
// Exports of a prepared report's pages to Word (RTF), Excel (.xlsx) and PDF,
// as the preview offers them.
//
//   TReportPDFInfo Info = ReportExportInfo(*Options, Title);
//   QString Name = ReportExportFileName(Info.Title, Info.Subject);   // no suffix
//   ExportReportRTF(Report, Dir + "/" + Name + ".doc", Info, &Err);
//   ExportReportXLSX(Report, Dir + "/" + Name + ".xlsx", Info, &Err);
//
// RTF: every band instance is one borderless table row with a cell from
// each object's left edge, rich text becomes paragraphs, pages are
// separated by page breaks; the first page's header and footer become the
// document's header and footer with PAGE and NUMPAGES fields. No pictures.
// XLSX: one row per band instance (page header and footer left out), one
// column per distinct left edge (to 1 mm); numbers and dates as such.
#include "platform/report/rptPainter.h"

#include <QString>

class TReport;
class TbfwXMLDoc;

// Title, author, subject and creator from "export/…" of a report's options;
// the title falls back to ADefaultTitle, the creator to the program name.
TReportPDFInfo ReportExportInfo(TbfwXMLDoc &AOptions, const QString &ADefaultTitle);

// title + " " + subject, trimmed, made a valid file name; "Auswertung"
// when that is empty.
QString ReportExportFileName(const QString &ATitle, const QString &ASubject);

bool ExportReportRTF(TReport &AReport, const QString &AFileName, const TReportPDFInfo &AInfo,
                     QString *AError = nullptr);
bool ExportReportXLSX(TReport &AReport, const QString &AFileName, const TReportPDFInfo &AInfo,
                      QString *AError = nullptr);

// A display format of the report ("n#,0.00", "d…") as an Excel number
// format ("#,##0.00"); empty for the general format.
QString ReportFormatToExcel(const QString &AFormat);
