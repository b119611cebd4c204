/*
 * Supplies the defaults and the template switch of site records on top of the shared record logic.
 */
#include "database/uObjektBL.h"

#include "platform/sql/sqlTranslate.h"

QString TBLObjekt::MaxObjektNrSQL(TSQLDialect ADialect)
{
  return SQLLimit(ADialect, QStringLiteral("SELECT ObjektNr FROM tObjekt ORDER BY ObjektNr DESC"), 1);
}

void TBLObjekt::FillDefaults()
{
  TBaseRecordBusinessLogicPemrixDatachild::FillDefaults();
  SetFieldIfPresent(QStringLiteral("FkStatus"), 0);
  SetFieldIfPresent(QStringLiteral("FkObjektart"), 1);
  SetFieldIfPresent(QStringLiteral("KeinKundenDok"), false);
  SetFieldIfPresent(QStringLiteral("ProgRevMajor"), 0);
  SetFieldIfPresent(QStringLiteral("ProgRevMinor"), 0);
  // The next number is the highest one plus one. When the query gives no value that converts,
  // toInt yields 0 and the new site gets 1.
  SetFieldIfPresent(QStringLiteral("ObjektNr"), FirstValue(MaxObjektNrSQL(Dialect())).toInt() + 1);
}

void TBLObjekt::SetAsVorlage(bool AVorlage)
{
  BeginUpdateState();
  try {
    Dataset()->FieldByName(QStringLiteral("FkObjektart")).SetAsInteger(AVorlage ? -1 : 1);
  } catch (...) {
    EndUpdateState();
    throw;
  }
  EndUpdateState();
}
