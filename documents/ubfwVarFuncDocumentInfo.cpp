/*
 * Registers the category "Dokumentinformation" with its one function and its GUID parameter, fills
 * the parameter's lookup lines from a fixed table and supplies a placeholder provider. Texts in
 * the table are only marked for translation; Tr translates them when the lookups are built, so the
 * language active at registration decides the lookup texts. BindDocumentInfoHandler later replaces
 * OnGetValue on every function of the category. The placeholder answers only for the Field
 * function, and every other GUID gets an empty value.
 */
#include "documents/ubfwVarFuncDocumentInfo.h"

#include <QCoreApplication>

using namespace VarFuncDocumentInfo;

namespace {

// Translates at call time in the context "bfwVarFunctions".
QString Tr(const char *AText) { return QCoreApplication::translate("bfwVarFunctions", AText); }

struct TFieldDef
{
  // Lookup key stored in documents.
  const char *Key;
  // A null group stands for the contact-person group.
  const char *Group;
  const char *Item;
};

// The group "Kunde Ansprechperson" is made of two texts; it is marked by
// a null group here and built in Lookups().
const TFieldDef kFields[] = {
    {"{493DAC75-1F8E-4D49-82C3-4B6CF94F06A5}", QT_TRANSLATE_NOOP("bfwVarFunctions", "Kalkulation"),
     QT_TRANSLATE_NOOP("bfwVarFunctions", "Nummer")},
    {"{24D26927-2669-4DBA-A6DF-37D231B9BCD0}", "Kalkulation", QT_TRANSLATE_NOOP("bfwVarFunctions", "Dienstleistung")},
    {"{571713E3-D882-40D9-B397-5812D9C31259}", "Kalkulation", QT_TRANSLATE_NOOP("bfwVarFunctions", "Datum")},
    {"{7E19CE72-2C1B-4A29-BF3C-0411F196C554}", "Kalkulation", QT_TRANSLATE_NOOP("bfwVarFunctions", "Stundensatz")},
    {"{9F49F687-1B56-4DBE-AFED-48E0807A6CF8}", "Kalkulation",
     QT_TRANSLATE_NOOP("bfwVarFunctions", "Total Betrag (monatlich)")},
    {"{846C553B-D0ED-4377-B3FE-309A276BE56F}", "Kalkulation",
     QT_TRANSLATE_NOOP("bfwVarFunctions", "Total Aufwand (monatlich)")},
    {"{30FB2164-D79F-4948-84E6-50BAF480437B}", QT_TRANSLATE_NOOP("bfwVarFunctions", "Objekt"),
     QT_TRANSLATE_NOOP("bfwVarFunctions", "Adresse")},
    {"{8D8082CE-A988-4A51-81D4-D091D8BDBF4D}", "Objekt", QT_TRANSLATE_NOOP("bfwVarFunctions", "PLZ / Ort")},
    {"{5387AD30-9A2E-4EA2-856E-2F8EDDD3AE94}", "Objekt", QT_TRANSLATE_NOOP("bfwVarFunctions", "Titel")},
    {"{2628B9AB-D819-4764-8C19-203443B1E7B0}", QT_TRANSLATE_NOOP("bfwVarFunctions", "Kunde"),
     QT_TRANSLATE_NOOP("bfwVarFunctions", "Anrede")},
    {"{755229FA-5781-4494-B16D-545B2CF9675E}", "Kunde", "Adresse"},
    {"{487217A1-6026-4CA1-A700-0C50D5BAA4C9}", "Kunde", QT_TRANSLATE_NOOP("bfwVarFunctions", "Name")},
    {"{1AD5F271-C39D-4AD2-B052-1F2B23829F5D}", nullptr, "Anrede"},
    {"{DEBEE9A9-8E0E-4B29-A0A9-40443B9484E5}", nullptr, "Adresse"},
    {"{6BF98395-9507-4A69-BA91-6622203C3B9D}", nullptr, "Name"},
    {"{C7349F9D-3A07-4AE5-91F7-CFCD3FBA4ADA}", QT_TRANSLATE_NOOP("bfwVarFunctions", "Mandant"), "Adresse"},
    {"{C65F3028-945E-42B1-BB7E-B27A87706B7B}", "Mandant", "Name"},
    {"{708BEB46-C69F-4781-B956-2D65E928FE49}", "Mandant", "PLZ / Ort"},
};

QString GroupText(const TFieldDef &AField)
{
  if (AField.Group)
    return Tr(AField.Group);
  // Untranslated, this gives "Kunde Ansprechperson".
  return Tr("Kunde") + QLatin1Char(' ') + QCoreApplication::translate("bfwVarFunctions", "Ansprechperson");
}

} // namespace

QStringList VarFuncDocumentInfo::FieldKeys()
{
  QStringList keys;
  // Keys come back in table order.
  for (const TFieldDef &f : kFields)
    keys << QString::fromLatin1(f.Key);
  return keys;
}

void TbfwVarFuncDocumentInfoHandler::HandleGetValue(TbfwCustomVarFunction *ASender, const QString &AFormat,
                                                    int AOptions, const TStringList &AParams, QVariant &AValue)
{
  // Starts from Unassigned, so any function other than Field ends with an empty value.
  TbfwVarFunctionsCallHandler::HandleGetValue(ASender, AFormat, AOptions, AParams, AValue);
  // The value is the translated "Wert von" followed directly by the sender's Name.
  if (ASender->ID == FieldID())
    AValue = QString(QCoreApplication::translate("bfwVarFunctions", "Wert von") + ASender->Name);
  // Applied last, so the case options act on the placeholder text.
  ProcessOptionen(AValue, AOptions);
}

void RegisterDocumentInfoVarFunctions(TbfwVarFunctions *ARegistry)
{
  // An existing category ends the call, so a second registration adds nothing.
  for (int i = 0; i < ARegistry->Categories().Count(); ++i)
    if (ARegistry->Categories().Items(i)->CategoryID == CategoryID())
      return;
  ARegistry->Categories().Add(CategoryID(), QCoreApplication::translate("bfwVarFunctions", "Dokumentinformation"));
  TbfwVarFunction *f = ARegistry->Add(CategoryID(), FieldID(), vftFunction, vftString, QStringLiteral("Field"),
                                      QString(), &TbfwVarFuncDocumentInfoHandler::HandleGetValue);
  // As a GUID parameter, FillLookupControl shows each line's display text with its line index.
  TbfwVarFunctionParameter *p = f->Parameters.Add(FeldnameID(), vftGUID, QStringLiteral("Feldname"), QString());
  p->RequiredParam = true;
  // Each line is key=group: item, for example a key followed by "=Kunde: Name".
  for (const TFieldDef &d : kFields)
    p->LookupValues().Add(QString::fromLatin1(d.Key) + QLatin1Char('=') + GroupText(d) + QStringLiteral(": ") +
                          Tr(d.Item));
}

void BindDocumentInfoHandler(TbfwVarFuncGetValueEvent AHandler, TbfwVarFunctions *ARegistry)
{
  // Only functions already registered in the category are bound; ones added later keep their own
  // provider.
  for (int i = 0; i < ARegistry->Count(); ++i)
    if (ARegistry->GetItem(i)->Category == CategoryID())
      ARegistry->GetItem(i)->OnGetValue = AHandler;
}
