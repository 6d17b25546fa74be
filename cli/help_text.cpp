/*
 * Builds the text for --help, --version and the usage hint. Each user text is passed to Tr as a
 * Chinese text first and an English text second, so both must say the same thing.
 */
#include "cli/help_text.h"

#include "cli/messages.h"

namespace cli {

// The defaults and ranges written here must be kept in step with the parser and the settings code
// by hand: target -40..-5 (default -18), true peak -9..0 (default -1), fades 1..20 seconds, and
// VOX read rate 8000. Nothing checks them against that code. The exit statuses 0, 1 and 2 listed
// here also describe what the commands return.
std::string HelpText() {
  return Tr(
      "用法:\n"
      "  tonvara-cli convert [-f mp3|wav|wma|ogg|vox] [-o 目录] [--normalize [peak|loudness]] [--target LUFS]\n"
      "                      [--true-peak dBTP] [--album-gain] [--replaygain|--no-replaygain] [--no-folder-cover]\n"
      "                      [--fade-in 秒] [--fade-out 秒] [--title 标题] [--artist 艺术家] [--album 专辑] [--year 年份] [--genre 流派]\n"
      "                      [-j N] [--config 文件] [--vox-rate 频率] 文件|文件夹...\n"
      "  tonvara-cli info [--json] [--loudness] [--vox-rate 频率] 文件|文件夹...\n"
      "  tonvara-cli tags [--json] 文件...\n"
      "  tonvara-cli --help | --version\n"
      "\n"
      "convert   把文件转换为所选格式, 写入输出目录; 已有的文件不会被覆盖, 而是换用编号的名称.\n"
      "  -f       输出格式 (默认: 设置文件中的 [Format] int)\n"
      "  -o       输出目录 (默认: 设置文件中的 [Format] Dir)\n"
      "  --normalize      写入音量规范化的副本 \"Nor_...\": peak 到采样峰值 ([Nor] vol),\n"
      "                   loudness 到响度 (EBU R128); 默认: 设置文件中的 [Nor] mode\n"
      "  --target LUFS    响度目标, -40..-5 (默认: [Nor] target, -18)\n"
      "  --true-peak dBTP 真峰值上限, -9..0 (默认: [Nor] truepeak, -1); 增益到此为止\n"
      "  --album-gain     所有文件作为一张专辑, 使用同一增益\n"
      "  --replaygain     在 MP3、OGG、WMA 输出中写入 ReplayGain 2.0 标签 (默认: [ReplayGain] write)\n"
      "  --no-folder-cover  源文件没有图片时, 不嵌入其文件夹中的 cover/folder/front 图片\n"
      "                   (--folder-cover 嵌入; 默认: [Tags] folder cover, 嵌入)\n"
      "  --fade-in 秒, --fade-out 秒   淡入、淡出 1..20 秒, 0 为关闭 (默认: [Fade])\n"
      "  --title 等       为每个文件写入这些标签, 如同标签编辑器中的 \"全部\"\n"
      "  -j N     同时转换 N 个文件 (默认: 处理器核数)\n"
      "  --config 文件    使用另一个设置文件; 命令行程序从不写入设置文件\n"
      "  --vox-rate 频率  读取 VOX 源文件的采样率: 6000, 8000, 11025 ... 48000 Hz (默认: [VOX] read rate, 8000)\n"
      "info      显示每个文件的频率、声道、时间、大小和标签.\n"
      "  --loudness       改为显示响度 (LUFS)、响度范围、采样峰值和真峰值, 以及全部文件作为一张专辑的值\n"
      "tags      显示每个文件本身的标签.\n"
      "  --json   以 JSON 数组输出\n"
      "\n"
      "文件夹参数添加其中的 MP3、WAV、OGG、WMA、RM 和 VOX 文件 (不含子文件夹), 按名称排序.\n"
      "退出状态: 0 全部成功; 1 有文件失败或不被支持 (其余文件照常处理); 2 用法错误.\n"
      "设置文件: $XDG_CONFIG_HOME/tonvara/tonvara.ini (或 ~/.config/tonvara/tonvara.ini).\n"
      "在非中文的语言环境 (例如 LANG=C) 下, 信息以英文显示.\n",
      "Usage:\n"
      "  tonvara-cli convert [-f mp3|wav|wma|ogg|vox] [-o DIR] [--normalize [peak|loudness]] [--target LUFS]\n"
      "                      [--true-peak DBTP] [--album-gain] [--replaygain|--no-replaygain] [--no-folder-cover]\n"
      "                      [--fade-in SEC] [--fade-out SEC] [--title T] [--artist A] [--album A] [--year Y] [--genre G]\n"
      "                      [-j N] [--config FILE] [--vox-rate HZ] FILE|FOLDER...\n"
      "  tonvara-cli info [--json] [--loudness] [--vox-rate HZ] FILE|FOLDER...\n"
      "  tonvara-cli tags [--json] FILE...\n"
      "  tonvara-cli --help | --version\n"
      "\n"
      "convert   converts the files to the chosen format into the output folder; an existing\n"
      "          file is never overwritten, a numbered name is chosen instead.\n"
      "  -f       output format (default: [Format] int of the settings file)\n"
      "  -o       output folder (default: [Format] Dir)\n"
      "  --normalize      writes level-normalized copies \"Nor_...\": peak to a sample peak ([Nor] vol),\n"
      "                   loudness to a loudness (EBU R128); default: [Nor] mode of the settings file\n"
      "  --target LUFS    the loudness target, -40..-5 (default: [Nor] target, -18)\n"
      "  --true-peak DBTP the true-peak ceiling, -9..0 (default: [Nor] truepeak, -1); the gain stops there\n"
      "  --album-gain     one gain for all the files, as one album\n"
      "  --replaygain     ReplayGain 2.0 tags in MP3, OGG and WMA outputs (default: [ReplayGain] write)\n"
      "  --no-folder-cover  no cover/folder/front image of the folder for sources without a picture\n"
      "                   (--folder-cover embeds it; default: [Tags] folder cover, on)\n"
      "  --fade-in SEC, --fade-out SEC   fades of 1..20 seconds, 0 for none (default: [Fade])\n"
      "  --title etc.     these tags for every file, as the tag editor's \"all\" buttons give them\n"
      "  -j N     converts N files at once (default: the number of cores)\n"
      "  --config FILE    reads another settings file; the command line never writes settings\n"
      "  --vox-rate HZ    rate VOX sources are read at: 6000, 8000, 11025 ... 48000 (default: [VOX] read rate, 8000)\n"
      "info      shows each file's sample rate, channels, duration, size and tags.\n"
      "  --loudness       shows instead the loudness (LUFS), loudness range, sample peak and true peak,\n"
      "                   and those of all the files as one album\n"
      "tags      shows the tags stored in each file.\n"
      "  --json   prints a JSON array\n"
      "\n"
      "A folder adds its MP3, WAV, OGG, WMA, RM and VOX files (no subfolders), in name order.\n"
      "Exit status: 0 all succeeded; 1 a file failed or is not supported (the others are still\n"
      "done); 2 usage error.\n"
      "Settings file: $XDG_CONFIG_HOME/tonvara/tonvara.ini (or ~/.config/tonvara/tonvara.ini).\n"
      "Messages are Chinese under a Chinese locale and English under any other (LANG=C).\n");
}

// TONVARA_VERSION must be defined at build time as a string that can be appended to a std::string.
std::string VersionText() { return std::string("tonvara-cli ") + TONVARA_VERSION + "\n"; }

// Printed after a usage error, pointing to --help.
std::string UsageHint() {
  return Tr("请运行 \"tonvara-cli --help\" 查看用法.", "Try \"tonvara-cli --help\" for more information.");
}

}  // namespace cli
