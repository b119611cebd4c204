/*
 * Keeps one debug channel for the whole process and decides, on each Write, whether a message
 * reaches the sink. The constructor installs DefaultSink and then reads the switches. Write stamps
 * the message and checks the subsystem filter. It sets the beep and box flags from the Output bits
 * and the level threshold, and calls the sink only when one of them is set. After bfwDebugFree,
 * the next bfwDebug call builds a fresh channel with the default sink and the switches read again.
 */
#include "ubfwDebug.h"

#include "framework/ubfwWindows.h"

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<TbfwDebug> &Instance()
{
  // Starts empty; bfwDebug fills it on demand and bfwDebugFree empties it.
  static std::unique_ptr<TbfwDebug> instance;
  return instance;
}

// Until the program installs its message box, messages go to standard error.
void DefaultSink(const TbfwDebugMessage &AMessage)
{
  if (AMessage.DoMessageBox)
    std::fprintf(stderr, "Debug: %s\n", qPrintable(AMessage.Text));
}

} // namespace

TbfwDebug::TbfwDebug() : FSink(DefaultSink)
{
  ConfigureFromCommandLine();
}

void TbfwDebug::ConfigureFromCommandLine()
{
  const QString level = TbfwWindows::GetCommandlineParameterValue(QStringLiteral("debug-level"), true);
  // Any other value, absent or empty included, means dlError. For example, "warning" lets warnings
  // and errors through but not info.
  if (level == QLatin1String("info"))
    ShowMessageLevel = dlInfo;
  else if (level == QLatin1String("warning"))
    ShowMessageLevel = dlWarning;
  else
    ShowMessageLevel = dlError;
  SubSystemFilter.SetCommaText(
      TbfwWindows::GetCommandlineParameterValue(QStringLiteral("debug-filter"), true));
}

void TbfwDebug::SetOutput(TbfwDebugOutput AOutput, bool AOn)
{
  // The bit index is the enum value. doMessageBox (2) is mask 4, so the default Output of 1 | 4 is
  // 5.
  if (AOn)
    Output |= 1u << AOutput;
  else
    Output &= ~(1u << AOutput);
}

TbfwDebugSink TbfwDebug::SetSink(TbfwDebugSink ASink)
{
  TbfwDebugSink old = std::move(FSink);
  // An empty sink falls back to DefaultSink, so FSink is never empty. Passing the returned sink
  // back restores the previous one.
  FSink = ASink ? std::move(ASink) : TbfwDebugSink(DefaultSink);
  return old;
}

bool TbfwDebug::PassesFilter(const QString &ASubSystem) const
{
  return SubSystemFilter.Count() == 0 || SubSystemFilter.IndexOf(ASubSystem) >= 0;
}

void TbfwDebug::Write(TbfwDebugLevel ALevel, const QString &AMessage, const QString &ASubSystem)
{
  TbfwDebugMessage msg;
  msg.EventType = detMessage;
  msg.DateTime = Now();
  msg.Level = ALevel;
  msg.Text = AMessage;
  msg.SubSystem = ASubSystem;
  const bool passes = PassesFilter(ASubSystem);
  msg.DoMessageBeep = HasOutput(doMessageBeep) && passes;
  // The filter gates both flags, but the level gates only the box. This works because dlInfo <
  // dlWarning < dlError.
  msg.DoMessageBox = ALevel >= ShowMessageLevel && HasOutput(doMessageBox) && passes;
  if ((msg.DoMessageBeep || msg.DoMessageBox) && FSink)
    FSink(msg);
}

TbfwDebug &bfwDebug()
{
  auto &instance = Instance();
  if (!instance)
    instance = std::make_unique<TbfwDebug>();
  return *instance;
}

// References from earlier bfwDebug calls must not be used after this.
void bfwDebugFree() { Instance().reset(); }
