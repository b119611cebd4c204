#pragma once
// Builds a report store from a manifest (resources/reports/store.xml):
//
//   <store>
//     <folder gid="{...}" name="Offerte" [parent="{folder gid}"] [state= visible= tag1= tag2= tag3=]/>
//     <report gid="{...}" name="..." folder="{folder gid}" template="file" [type="10"]
//             [state="0"] [visible="0"] [tag1="0"] [tag2="0"] [tag3="0"]>
//       <definition><root>...the report's definition XML...</root></definition>
//     </report>
//   </store>
//
// Items get itemID 0, 1, ... in the manifest's order; a top-level item has
// the parent -1. The builder refuses GUIDs that are not upper-case registry
// text, a GUID given twice, a parent or folder that is no folder of the
// manifest, malformed XML, numbers that are none and template files that
// are missing or lie outside the manifest's folder. The store is written
// in one transaction into a temporary file beside AOut, which then
// replaces AOut; a failure leaves AOut as it was.
//
//   TbfwReportStoreBuilder B;
//   if (!B.Build("resources/reports/store.xml", "TraloCalculation.qrep")) ... B.LastError();
#include <QString>

class TbfwReportStoreBuilder
{
public:
  bool Build(const QString &AManifest, const QString &AOut);
  const QString &LastError() const { return FLastError; }

private:
  QString FLastError;
};
