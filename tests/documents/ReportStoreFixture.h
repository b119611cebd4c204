#pragma once
// A report store with one report, built by the program's own builder from
// a template text: what a colleague might send.
#include "documents/ubfwReportStoreBuilder.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QUuid>

namespace ReportStoreTest {

// Builds "<AFolder>/<AName><n>/store.qrep" (a new file each time: the print
// system reopens a store only under a new name) with the report AGID, named
// AReportName, of ATemplate; AReportXML goes inside the report element,
// AAttributes into it.
inline QString BuildStore(const QString &AFolder, const QString &AName, const QUuid &AGID,
                          const QString &AReportName, const QByteArray &ATemplate,
                          const QString &AAttributes = QString(), const QString &AReportXML = QString())
{
  static int counter = 0;
  const QString dir = AFolder + QLatin1Char('/') + AName + QString::number(++counter);
  QDir(dir).removeRecursively();
  TraloTest::WriteFile(dir + QStringLiteral("/report.qrept"), ATemplate);
  TraloTest::WriteFile(dir + QStringLiteral("/store.xml"),
                       QStringLiteral("<store><report gid=\"%1\" name=\"%2\" template=\"report.qrept\" %3>%4"
                                      "</report></store>")
                           .arg(AGID.toString(QUuid::WithBraces).toUpper(), AReportName, AAttributes, AReportXML)
                           .toUtf8());
  const QString out = dir + QStringLiteral("/store.qrep");
  TbfwReportStoreBuilder b;
  if (!b.Build(dir + QStringLiteral("/store.xml"), out))
    qWarning() << b.LastError();
  return out;
}

// A store in AFolder with the report AGID ("Abfrage") of the fixture
// template reports/query-dataset.qrept around ASQL: one dataset
// "dsAbfrage" (taking the report's filter when AParentFilter) whose column
// Nr every row prints as "Zeile <Nr>" in the memo "mRow".
inline QString QueryStore(const QString &AFolder, const QUuid &AGID, const QString &ASQL, bool AParentFilter)
{
  QString tpl = QString::fromUtf8(TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("reports/query-dataset.qrept"))));
  tpl.replace(QStringLiteral("@SQL@"), ASQL.toHtmlEscaped());
  tpl.replace(QStringLiteral("@PARENT@"), AParentFilter ? QStringLiteral("1") : QStringLiteral("0"));
  return BuildStore(AFolder, QStringLiteral("store"), AGID, QStringLiteral("Abfrage"), tpl.toUtf8());
}

} // namespace ReportStoreTest
