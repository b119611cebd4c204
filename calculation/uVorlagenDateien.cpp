/*
 * Keeps the template and extension file list in memory between LoadFromRegistry, which the
 * constructor calls, and SaveToRegistry. Edits change only the list until it is saved. Each
 * entry's type comes from its extension when it is loaded or added.
 */
#include "calculation/uVorlagenDateien.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwOptions.h"
#include "platform/rtl/rtlClasses.h"

#include <QFileInfo>

TVorlagenDateien::TVorlagenDateien() { LoadFromRegistry(); }

TbfwOptionValue *TVorlagenDateien::Option()
{
  TbfwOptionValues *Store = bfwApplication().Options().RegistryCurrent();
  // Without a current registry store, loading yields an empty list and saving does nothing.
  return Store ? Store->GetOption(2, 7) : nullptr;
}

void TVorlagenDateien::LoadFromRegistry()
{
  FList.clear();
  TbfwOptionValue *O = Option();
  if (!O)
    return;
  TStringList Names;
  Names.SetCommaText(O->AsString());
  for (int i = 0; i < Names.Count(); ++i) {
    TEntry E;
    // Names are expanded when read and saved expanded, so %NAME% is not kept after a save. Unlike
    // with AddFile, entries of unknown type and duplicates are kept here.
    E.Name = ExpandEnvironment(Names[i]);
    E.Type = GetFileType(E.Name);
    FList << E;
  }
}

void TVorlagenDateien::SaveToRegistry()
{
  TbfwOptionValue *O = Option();
  if (!O)
    return;
  TStringList Names;
  for (const TEntry &E : FList)
    Names.Add(E.Name);
  O->SetAsString(Names.CommaText());
}

int TVorlagenDateien::IndexOf(const QString &AFilename) const
{
  for (int i = 0; i < FList.size(); ++i)
    if (FList.at(i).Name == AFilename)
      return i;
  return -1;
}

bool TVorlagenDateien::AddFile(const QString &AFilename)
{
  if (IndexOf(AFilename) >= 0)
    return true;
  const int Type = GetFileType(AFilename);
  if (Type == ftUnbekannt)
    return false;
  FList << TEntry{AFilename, Type};
  return true;
}

void TVorlagenDateien::RemoveFile(const QString &AFilename)
{
  const int i = IndexOf(AFilename);
  if (i >= 0)
    FList.removeAt(i);
}

int TVorlagenDateien::GetFileType(const QString &AFilename)
{
  // Only the file name part is searched, so a dot in a folder name does not count.
  const QString Name = QFileInfo(AFilename).fileName();
  const int Dot = Name.lastIndexOf(QLatin1Char('.'));
  if (Dot < 0)
    return ftUnbekannt;
  const QString Ext = Name.mid(Dot + 1);
  if (Ext.compare(QLatin1String("qlte"), Qt::CaseInsensitive) == 0)
    return ftVorlage;
  if (Ext.compare(QLatin1String("qlma"), Qt::CaseInsensitive) == 0 ||
      Ext.compare(QLatin1String("qlmax"), Qt::CaseInsensitive) == 0)
    return ftErweiterung;
  return ftUnbekannt;
}

void TVorlagenDateien::GetFiles(int AType, QStringList &AFileList) const
{
  AFileList.clear();
  for (const TEntry &E : FList)
    if (E.Type == AType)
      AFileList << E.Name;
}

void TVorlagenDateien::SetFiles(int AType, const QStringList &AFileList)
{
  // Removes backwards, so removals do not shift entries still to be tested. AddFile drops names of
  // unknown type or already listed.
  for (int i = FList.size() - 1; i >= 0; --i)
    if (FList.at(i).Type == AType)
      FList.removeAt(i);
  for (const QString &Name : AFileList)
    AddFile(Name);
}

QString TVorlagenDateien::ExpandEnvironment(const QString &AText)
{
  if (!AText.contains(QLatin1Char('%')))
    return AText;
  QString Out;
  int i = 0;
  while (i < AText.size()) {
    const int Start = AText.indexOf(QLatin1Char('%'), i);
    if (Start < 0) {
      Out += AText.mid(i);
      break;
    }
    Out += AText.mid(i, Start - i);
    const int End = AText.indexOf(QLatin1Char('%'), Start + 1);
    if (End < 0) {
      Out += AText.mid(Start);
      break;
    }
    const QString Name = AText.mid(Start + 1, End - Start - 1);
    if (!Name.isEmpty() && qEnvironmentVariableIsSet(Name.toLocal8Bit().constData())) {
      Out += qEnvironmentVariable(Name.toLocal8Bit().constData());
      i = End + 1;
    } else {
      // Example: %A%B% with A unset keeps %A%, copies B, then keeps the lone %. Resuming after the
      // closing % stops it from opening the next name.
      Out += AText.mid(Start, End - Start + 1);
      i = End + 1;
    }
  }
  return Out;
}
