// tovhost job read FILE
// Shows what a job file holds as a device reads it: the PJL lines of its
// header, its PCL XL pages with every operator and its attributes, and the
// PJL lines of its footer. The reader is the tests' own, written from the
// formats apart from the driver's writers, so a page the device gets wrong
// can be read here without writing a program.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host_command.h"
#include "job_reader.h"

namespace {

const char* OperatorName(uint8_t id) {
  static const std::map<uint8_t, const char*> names = {
      {0x41, "BeginSession"},     {0x42, "EndSession"},       {0x43, "BeginPage"},
      {0x44, "EndPage"},          {0x46, "VendorUnique"},     {0x47, "Comment"},
      {0x48, "OpenDataSource"},   {0x49, "CloseDataSource"},  {0x4A, "EchoComment"},
      {0x4B, "Query"},            {0x4C, "Diagnostic3"},      {0x4F, "BeginFontHeader"},
      {0x50, "ReadFontHeader"},   {0x51, "EndFontHeader"},    {0x52, "BeginChar"},
      {0x53, "ReadChar"},         {0x54, "EndChar"},          {0x55, "RemoveFont"},
      {0x56, "SetCharAttributes"}, {0x57, "SetDefaultGS"},    {0x58, "SetColorTreatment"},
      {0x5B, "BeginStream"},      {0x5C, "ReadStream"},       {0x5D, "EndStream"},
      {0x5E, "ExecStream"},       {0x5F, "RemoveStream"},     {0x60, "PopGS"},
      {0x61, "PushGS"},           {0x62, "SetClipReplace"},   {0x63, "SetBrushSource"},
      {0x64, "SetCharAngle"},     {0x65, "SetCharScale"},     {0x66, "SetCharShear"},
      {0x67, "SetClipIntersect"}, {0x68, "SetClipRectangle"}, {0x69, "SetClipToPage"},
      {0x6A, "SetColorSpace"},    {0x6B, "SetCursor"},        {0x6C, "SetCursorRel"},
      {0x6D, "SetHalftoneMethod"}, {0x6E, "SetFillMode"},     {0x6F, "SetFont"},
      {0x70, "SetLineDash"},      {0x71, "SetLineCap"},       {0x72, "SetLineJoin"},
      {0x73, "SetMiterLimit"},    {0x74, "SetPageDefaultCTM"}, {0x75, "SetPageOrigin"},
      {0x76, "SetPageRotation"},  {0x77, "SetPageScale"},     {0x78, "SetPaintTxMode"},
      {0x79, "SetPenSource"},     {0x7A, "SetPenWidth"},      {0x7B, "SetROP"},
      {0x7C, "SetSourceTxMode"},  {0x7D, "SetCharBoldValue"}, {0x7E, "SetNeutralAxis"},
      {0x7F, "SetClipMode"},      {0x80, "SetPathToClip"},    {0x81, "SetCharSubMode"},
      {0x84, "CloseSubPath"},     {0x85, "NewPath"},          {0x86, "PaintPath"},
      {0x91, "ArcPath"},          {0x92, "SetColorTrapping"}, {0x93, "BezierPath"},
      {0x94, "SetAdaptiveHalftoning"}, {0x95, "BezierRelPath"}, {0x96, "Chord"},
      {0x97, "ChordPath"},        {0x98, "Ellipse"},          {0x99, "EllipsePath"},
      {0x9B, "LinePath"},         {0x9D, "LineRelPath"},      {0x9E, "Pie"},
      {0x9F, "PiePath"},          {0xA0, "Rectangle"},        {0xA1, "RectanglePath"},
      {0xA2, "RoundRectangle"},   {0xA3, "RoundRectanglePath"}, {0xA8, "Text"},
      {0xA9, "TextPath"},         {0xB0, "BeginImage"},       {0xB1, "ReadImage"},
      {0xB2, "EndImage"},         {0xB3, "BeginRastPattern"}, {0xB4, "ReadRastPattern"},
      {0xB5, "EndRastPattern"},   {0xB6, "BeginScan"},        {0xB8, "EndScan"},
      {0xB9, "ScanLineRel"},      {0xBF, "PassThrough"}};
  const auto found = names.find(id);
  return found == names.end() ? nullptr : found->second;
}

const char* AttributeName(uint8_t id) {
  static const std::map<uint8_t, const char*> names = {
      {0x02, "PaletteDepth"},     {0x03, "ColorSpace"},       {0x04, "NullBrush"},
      {0x05, "NullPen"},          {0x06, "PaletteData"},      {0x08, "PatternSelectID"},
      {0x09, "GrayLevel"},        {0x0B, "RGBColor"},         {0x0C, "PatternOrigin"},
      {0x0D, "NewDestinationSize"}, {0x0E, "PrimaryArray"},   {0x0F, "PrimaryDepth"},
      {0x21, "DeviceMatrix"},     {0x22, "DitherMatrixDataType"}, {0x23, "DitherOrigin"},
      {0x24, "MediaDestination"}, {0x25, "MediaSize"},        {0x26, "MediaSource"},
      {0x27, "MediaType"},        {0x28, "Orientation"},      {0x29, "PageAngle"},
      {0x2A, "PageOrigin"},       {0x2B, "PageScale"},        {0x2C, "ROP3"},
      {0x2D, "TxMode"},           {0x2F, "CustomMediaSize"},  {0x30, "CustomMediaSizeUnits"},
      {0x31, "PageCopies"},       {0x32, "DitherMatrixSize"}, {0x33, "DitherMatrixDepth"},
      {0x34, "SimplexPageMode"},  {0x35, "DuplexPageMode"},   {0x36, "DuplexPageSide"},
      {0x41, "ArcDirection"},     {0x42, "BoundingBox"},      {0x43, "DashOffset"},
      {0x44, "EllipseDimension"}, {0x45, "EndPoint"},         {0x46, "FillMode"},
      {0x47, "LineCapStyle"},     {0x48, "LineJoinStyle"},    {0x49, "MiterLength"},
      {0x4A, "LineDashStyle"},    {0x4B, "PenWidth"},         {0x4C, "Point"},
      {0x4D, "NumberOfPoints"},   {0x4E, "SolidLine"},        {0x4F, "StartPoint"},
      {0x50, "PointType"},        {0x51, "ControlPoint1"},    {0x52, "ControlPoint2"},
      {0x53, "ClipRegion"},       {0x54, "ClipMode"},         {0x62, "ColorDepth"},
      {0x63, "BlockHeight"},      {0x64, "ColorMapping"},     {0x65, "CompressMode"},
      {0x66, "DestinationBox"},   {0x67, "DestinationSize"},  {0x68, "PatternPersistence"},
      {0x69, "PatternDefineID"},  {0x6B, "SourceHeight"},     {0x6C, "SourceWidth"},
      {0x6D, "StartLine"},        {0x6E, "PadBytesMultiple"}, {0x6F, "BlockByteLength"},
      {0x73, "NumberOfScanLines"}, {0x81, "CommentData"},     {0x82, "DataOrg"},
      {0x86, "Measure"},          {0x88, "SourceType"},       {0x89, "UnitsPerMeasure"},
      {0x8A, "QueryKey"},         {0x8B, "StreamName"},       {0x8C, "StreamDataLength"},
      {0x8F, "ErrorReport"},      {0x91, "VUExtension"},      {0xA1, "CharAngle"},
      {0xA2, "CharCode"},         {0xA3, "CharDataSize"},     {0xA4, "CharScale"},
      {0xA5, "CharShear"},        {0xA6, "CharSize"},         {0xA7, "FontHeaderLength"},
      {0xA8, "FontName"},         {0xA9, "FontFormat"},       {0xAA, "SymbolSet"},
      {0xAB, "TextData"},         {0xAC, "CharSubModeArray"}, {0xAD, "WritingMode"},
      {0xAF, "XSpacingData"},     {0xB0, "YSpacingData"},     {0xB1, "CharBoldValue"}};
  const auto found = names.find(id);
  return found == names.end() ? nullptr : found->second;
}

// Attributes whose byte arrays are names or text a person reads as such.
bool IsText(uint8_t attribute) {
  return attribute == 0x27 || attribute == 0x81 || attribute == 0x8B || attribute == 0xA8;
}

std::string Value(const pclxltest::Attribute& a) {
  const pclxltest::Value& v = a.value;
  const bool array = (v.type & 0xF8) == 0xC8;
  if (array && (v.type & 0x07) == 0 && IsText(a.id)) {
    std::string text = "\"";
    for (int64_t c : v.ints) {
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
        text += char(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c & 0xFF));
        text += hex;
      }
    }
    return text + "\"";
  }
  // Long arrays (a glyph list, a palette) show their start and their length.
  constexpr size_t kShown = 32;
  std::string out;
  const size_t count = v.reals.empty() ? v.ints.size() : v.reals.size();
  for (size_t i = 0; i < count && i < kShown; ++i) {
    if (i) out += ",";
    if (v.reals.empty()) {
      out += std::to_string(v.ints[i]);
    } else {
      char number[32];
      std::snprintf(number, sizeof number, "%g", double(v.reals[i]));
      out += number;
    }
  }
  if (count > kShown) out += ",... (" + std::to_string(count) + " values)";
  return array ? "[" + out + "]" : count > 1 ? "(" + out + ")" : out;
}

void ShowLines(const char* title, const std::string& part) {
  const std::vector<std::string> lines = tovtest::PjlLines(part);
  std::printf("%s: %zu PJL line(s)\n", title, lines.size());
  for (std::string line : lines) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    std::printf("  %s\n", line.c_str());
  }
}

int JobRead(const tovhost::Args& a) {
  const bool asked = a.size() == 2 && (a[1] == "--help" || a[1] == "-h");
  if (a.size() != 2 || asked) {
    std::fprintf(asked ? stdout : stderr, "usage: job read FILE\n");
    return asked ? 0 : 2;
  }
  const std::string job = tovtest::ReadFileBytes(a[1]);
  if (job.empty()) {
    std::fprintf(stderr, "job read: cannot read %s, or it is empty\n", a[1].c_str());
    return 1;
  }
  std::string error;
  const auto parts = tovtest::SplitJob(job, &error);
  if (!parts) {
    ShowLines("PJL", job);
    std::fprintf(stderr, "job read: %s holds no PCL XL job: %s\n", a[1].c_str(), error.c_str());
    return 1;
  }
  ShowLines("header", parts->header);
  const auto stream = pclxltest::Parse(std::vector<uint8_t>(parts->pdl.begin(), parts->pdl.end()), &error);
  if (!stream) {
    std::fprintf(stderr, "job read: the PCL XL stream of %s is not well formed: %s\n", a[1].c_str(), error.c_str());
    return 1;
  }
  std::printf("stream: %s\n", stream->header.c_str());
  int pages = 0;
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id == 0x43) std::printf("page %d\n", ++pages);
    const char* name = OperatorName(op.id);
    std::string line = name ? name : "operator 0x" + [&] {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", op.id);
      return std::string(hex);
    }();
    for (const pclxltest::Attribute& attribute : op.attributes) {
      const char* attributeName = AttributeName(attribute.id);
      char id[16];
      std::snprintf(id, sizeof id, "0x%02X", attribute.id);
      line += std::string(" ") + (attributeName ? attributeName : id) + "=" + Value(attribute);
    }
    if (op.hasData) line += " data=" + std::to_string(op.data.size()) + " bytes";
    std::printf("  %s\n", line.c_str());
  }
  std::printf("%d page(s), %zu operator(s)\n", pages, stream->operators.size());
  ShowLines("footer", parts->footer);
  return 0;
}

}  // namespace

namespace tovhost {
int JobReadCommand(const Args& args) { return JobRead(args); }
}  // namespace tovhost
