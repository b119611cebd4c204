#include "framework/ubfwConnectionString.h"

#include "framework/ubfwDataConverter.h"
#include "platform/rtl/rtlSysUtils.h"

#include <algorithm>

namespace {

const char *const kProviderTexts[] = {"", "SQLOLEDB", "SQLNCLI", "ACRFILE", "ACRMEMORY", "ACRSERVER"};

const QLatin1String kFilePrefix("file://");
const QLatin1String kServerPrefix("server://");
const QLatin1String kSeparator("://");

} // namespace

QString ConnectionStringProviderText(TbfwConnectionStringProvider AProvider)
{
  const int i = int(AProvider);
  if (i < 0 || i >= int(std::size(kProviderTexts)))
    return {};
  return QString::fromLatin1(kProviderTexts[i]);
}

// --- TbfwCustomConnectionString ---------------------------------------------

void TbfwCustomConnectionString::Clear() { FParams.Clear(); }

void TbfwCustomConnectionString::SetProviderStr(const QString &AValue)
{
  for (int i = 0; i < int(std::size(kProviderTexts)); ++i) {
    if (AnsiCompareText(QString::fromLatin1(kProviderTexts[i]), AValue) == 0) {
      FProvider = TbfwConnectionStringProvider(i);
      return;
    }
  }
  FProvider = cspUndefinded;
}

QString TbfwCustomConnectionString::Data(int AIndex) const
{
  if (AIndex < 0 || AIndex >= DataCount)
    return {};
  return FData[size_t(AIndex)];
}

void TbfwCustomConnectionString::SetData(int AIndex, const QString &AValue)
{
  if (AIndex < 0 || AIndex >= DataCount)
    return;
  FData[size_t(AIndex)] = AValue;
}

bool TbfwCustomConnectionString::IsValidParamName(const QString &AName)
{
  return !AName.isEmpty() && AName.size() <= MaxParamNameLength &&
         !AName.contains(QLatin1Char('='));
}

QString TbfwCustomConnectionString::Params(const QString &AName) const
{
  if (!IsValidParamName(AName))
    return {};
  return FParams.Values(QLatin1Char('#') + AName);
}

void TbfwCustomConnectionString::SetParams(const QString &AName, const QString &AValue)
{
  // A name with "=" would read back as another parameter.
  if (!IsValidParamName(AName))
    return;
  FParams.SetValues(QLatin1Char('#') + AName, AValue);
}

QStringList TbfwCustomConnectionString::ParamNames() const
{
  QStringList names;
  for (int i = 0; i < FParams.Count(); ++i)
    names.append(FParams.Names(i).mid(1));
  return names;
}

QString TbfwCustomConnectionString::SaveToString(bool ASaveCredentials) const
{
  TStringList list;
  list.SetValues(QStringLiteral("provider"), ProviderStr());
  list.SetValues(QStringLiteral("server"), Server());
  list.SetValues(QStringLiteral("database"), Database());
  list.SetValues(QStringLiteral("filename"), Filename());
  if (ASaveCredentials) {
    list.SetValues(QStringLiteral("user"), User());
    list.SetValues(QStringLiteral("password"), Password());
  }
  for (int i = 0; i < FParams.Count(); ++i)
    list.SetValues(FParams.Names(i), FParams.ValueFromIndex(i));
  return list.CommaText();
}

void TbfwCustomConnectionString::LoadFromString(const QString &AConnectionString)
{
  FParams.Clear();
  TStringList list;
  list.SetCommaText(AConnectionString);
  SetProviderStr(list.Values(QStringLiteral("provider")));
  SetServer(list.Values(QStringLiteral("server")));
  SetDatabase(list.Values(QStringLiteral("database")));
  SetFilename(list.Values(QStringLiteral("filename")));
  SetUser(list.Values(QStringLiteral("user")));
  SetPassword(list.Values(QStringLiteral("password")));
  for (int i = 0; i < list.Count(); ++i) {
    const QString name = list.Names(i);
    if (!name.startsWith(QLatin1Char('#')))
      continue;
    const QString paramName = name.mid(1, MaxParamNameLength);
    if (paramName.isEmpty())
      continue;
    FParams.SetValues(QLatin1Char('#') + paramName, list.ValueFromIndex(i));
  }
}

// --- TbfwURI ----------------------------------------------------------------

void TbfwURI::Clear()
{
  FFilename.clear();
  FProtocol = ctFile;
  FDocument.clear();
  FHost.clear();
  FPort = 0;
}

void TbfwURI::SetFilename(const QString &AValue)
{
  FFilename = AValue;
  FProtocol = ctFile;
}

void TbfwURI::SetHost(const QString &AValue)
{
  FHost = AValue;
  FProtocol = ctServer;
}

QString TbfwURI::URI() const
{
  if (FProtocol == ctFile)
    return kFilePrefix + FFilename;
  QString result = kServerPrefix + FHost;
  if (FPort != 0)
    result += QLatin1Char(':') + QString::number(FPort);
  if (!FDocument.isEmpty())
    result += QLatin1Char('/') + FDocument;
  return result;
}

void TbfwURI::SetURI(const QString &AValue)
{
  Clear();
  FProtocol = AValue.startsWith(kServerPrefix, Qt::CaseInsensitive) ? ctServer : ctFile;
  QString rest = AValue;
  const qsizetype sep = rest.indexOf(kSeparator);
  if (sep >= 0)
    rest = rest.mid(sep + kSeparator.size());
  if (FProtocol == ctFile) {
    FFilename = rest;
    return;
  }
  const qsizetype slash = rest.indexOf(QLatin1Char('/'));
  if (slash >= 0) {
    FDocument = rest.mid(slash + 1);
    rest.truncate(slash);
  }
  const qsizetype colon = rest.indexOf(QLatin1Char(':'));
  if (colon >= 0) {
    // Anything that is no port number (also one above 65535) reads as 0.
    const int port = StrToIntDef(rest.mid(colon + 1, 10), 0);
    FPort = port > 0 && port <= 65535 ? quint16(port) : 0;
    rest.truncate(colon);
  }
  FHost = rest;
}

bool TbfwURI::SameAddress(const TbfwURI &AOther) const
{
  if (FProtocol != AOther.FProtocol)
    return false;
  if (FProtocol == ctFile)
    return FFilename == AOther.FFilename;
  return FHost.compare(AOther.FHost, Qt::CaseInsensitive) == 0 && FPort == AOther.FPort &&
         AnsiLowerAscii(FDocument) == AnsiLowerAscii(AOther.FDocument);
}

// --- TbfwCustomConnectionResource -------------------------------------------

void TbfwCustomConnectionResource::Clear()
{
  FLastUsedDate = 0;
  FDescription.clear();
  FURI->Clear();
}

QString TbfwCustomConnectionResource::Description() const
{
  if (!FDescription.isEmpty())
    return FDescription;
  return FURI->Protocol() == ctFile ? FURI->Filename() : FURI->Host();
}

QString TbfwCustomConnectionResource::Commatext() const
{
  TStringList list;
  list.SetValues(QStringLiteral("u"), FURI->URI());
  list.SetValues(QStringLiteral("d"), FDescription);
  if (FLastUsedDate != 0)
    list.SetValues(QStringLiteral("l"), TbfwDataConverter::DateTimeToText(FLastUsedDate));
  return list.CommaText();
}

void TbfwCustomConnectionResource::SetCommatext(const QString &AValue)
{
  TStringList list;
  list.SetCommaText(AValue);
  FURI->SetURI(list.Values(QStringLiteral("u")));
  FDescription = list.Values(QStringLiteral("d"));
  FLastUsedDate = TbfwDataConverter::TextToDateTimeDef(list.Values(QStringLiteral("l")), 0);
}

// --- TbfwCustomConnectionResources ------------------------------------------

TbfwCustomConnectionResource *TbfwCustomConnectionResources::Add()
{
  FItems.push_back(std::make_unique<TbfwCustomConnectionResource>());
  return FItems.back().get();
}

void TbfwCustomConnectionResources::Delete(int AIndex)
{
  if (AIndex < 0 || AIndex >= Count())
    return;
  FItems.erase(FItems.begin() + AIndex);
}

TbfwCustomConnectionResource *TbfwCustomConnectionResources::FindByURI(const QString &AURI) const
{
  TbfwURI wanted;
  wanted.SetURI(AURI);
  for (const auto &item : FItems)
    if (item->URI().SameAddress(wanted))
      return item.get();
  return nullptr;
}

QString TbfwCustomConnectionResources::SaveToString() const
{
  TStringList list;
  for (const auto &item : FItems)
    list.Add(item->Commatext());
  return list.CommaText();
}

void TbfwCustomConnectionResources::LoadFromString(const QString &AValue)
{
  FItems.clear();
  TStringList list;
  list.SetCommaText(AValue);
  for (int i = 0; i < list.Count(); ++i) {
    // An empty item would become a bogus "file://" entry.
    if (!Trim(list[i]).isEmpty())
      Add()->SetCommatext(list[i]);
  }
  SortItems();
}

void TbfwCustomConnectionResources::SetSortMode(TbfwCustomConnectionResourcesSortMode AValue)
{
  FSortMode = AValue;
  SortItems();
}

void TbfwCustomConnectionResources::SortItems()
{
  // Stable: entries with equal keys keep their order in the list.
  using TItem = std::unique_ptr<TbfwCustomConnectionResource>;
  if (FSortMode == crsmLastDateDESC) {
    std::stable_sort(FItems.begin(), FItems.end(), [](const TItem &A, const TItem &B) {
      return A->LastUsedDate() > B->LastUsedDate();
    });
    return;
  }
  // Keys first, so the locale comparison does not rebuild them per comparison.
  std::vector<std::pair<QString, TItem>> keyed;
  keyed.reserve(FItems.size());
  for (auto &item : FItems)
    keyed.emplace_back(FSortMode == crsmDescription ? item->Description() : item->URI().URI(),
                       std::move(item));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto &A, const auto &B) {
    return AnsiCompareText(A.first, B.first) < 0;
  });
  for (size_t i = 0; i < keyed.size(); ++i)
    FItems[i] = std::move(keyed[i].second);
}
