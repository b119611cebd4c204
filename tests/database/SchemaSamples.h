/*
 * Returns one sqlx document as a string literal, for tests of the schema writers. Besides its four
 * tables, it carries a script block that raises the version to 2 by adding a column, and a data
 * block with one empty dataset. A writer under test has to read all three parts.
 */
#pragma once
// A small schema with what the writers must handle: an AutoInc key, a
// composite key, a unique and a plain index, cascading and plain
// relationships, memo, blob and currency columns, key names in other case.
#include <QString>

namespace SchemaSamples {

// tArbeitsposition refers to tBodenbelag, which is declared after it, so a writer that emits
// tables in document order meets a forward reference. Column lists vary in spacing and case:
// "FkObjektVertrag, fkart" against "FkPerson1,FkPerson2,FkArt". tBodenbelag has no relationships
// element at all, while tObjektVertrag has an empty one. tBeziehung has no AutoInc column, and its
// key spans three columns.
inline QString SmallSchemaXML()
{
  // The script gives its type in lower case ("smallint"), unlike the column types in the tables.
  // The data block has an empty name and one dataset without rows.
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<sqlx>
  <properties><type>schema</type></properties>
  <schema>
    <tables>
      <table name="tObjektVertrag">
        <columns>
          <column name="ObjektVertragID" type="AutoInc" required="1"/>
          <column name="Bezeichnung" type="String" size="50" required="1"/>
          <column name="ObjektNr" type="String" size="20"/>
          <column name="Bemerkung" type="Memo"/>
          <column name="Logo" type="Blob" compression="1"/>
          <column name="Betrag" type="Currency"/>
          <column name="Datum" type="DateTime"/>
          <column name="Aktiv" type="Boolean"/>
          <column name="Anzahl" type="SmallInt"/>
          <column name="Faktor" type="Float"/>
        </columns>
        <relationships/>
        <indexes>
          <index name="PK_tObjektVertrag" columns="OBJEKTVERTRAGID" primarykey="1"/>
          <index name="IX_tObjektNr" columns="ObjektNr" unique="1"/>
        </indexes>
      </table>
      <table name="tArbeitsposition">
        <columns>
          <column name="ArbeitspositionID" type="AutoInc" required="1"/>
          <column name="FkObjektVertrag" type="Integer" required="1"/>
          <column name="FkArt" type="Integer"/>
          <column name="FkBodenbelag" type="Integer"/>
          <column name="Text" type="Memo"/>
          <column name="Kurz" type="String" size="10"/>
        </columns>
        <relationships>
          <relationship name="FK_tArbeitsposition_tObjektVertrag" columns="FkObjektVertrag" reftable="tObjektVertrag" refcolumns="ObjektVertragID" ondelete="cascade" onupdate="cascade"/>
          <relationship name="FK_tArbeitsposition_tBodenbelag" columns="FkBodenbelag" reftable="tBodenbelag" refcolumns="BodenbelagID"/>
        </relationships>
        <indexes>
          <index name="PK_tArbeitsposition" columns="arbeitspositionid" primarykey="1"/>
          <index name="IX_tArbeitsposition_Art" columns="FkObjektVertrag, fkart"/>
        </indexes>
      </table>
      <table name="tBodenbelag">
        <columns>
          <column name="BodenbelagID" type="Integer" required="1"/>
          <column name="Bezeichnung" type="String" size="50"/>
        </columns>
        <indexes>
          <index name="PK_tBodenbelag" columns="BodenbelagID" primarykey="1"/>
        </indexes>
      </table>
      <table name="tBeziehung">
        <columns>
          <column name="FkPerson1" type="Integer" required="1"/>
          <column name="FkPerson2" type="Integer" required="1"/>
          <column name="FkArt" type="Integer" required="1"/>
          <column name="Notiz" type="WideMemo"/>
          <column name="Code" type="Guid"/>
          <column name="FkVertrag" type="Integer"/>
        </columns>
        <relationships>
          <relationship name="FK_tBeziehung_tObjektVertrag" columns="FkVertrag" reftable="tObjektVertrag" refcolumns="OBJEKTVERTRAGID" ondelete="setnull"/>
        </relationships>
        <indexes>
          <index name="PK_tBeziehung" columns="FkPerson1,FkPerson2,FkArt" primarykey="1"/>
        </indexes>
      </table>
    </tables>
  </schema>
  <scripts dbtype="calc">
    <script dbversion="2" description="" date="2010-02-10">
      <table name="tObjektVertrag" action="alter">
        <columns><column name="Betriebswochen" type="smallint" action="create"/></columns>
      </table>
    </script>
  </scripts>
  <data name="">
    <dataset name="tBodenbelag"/>
  </data>
</sqlx>
)");
}

} // namespace SchemaSamples
