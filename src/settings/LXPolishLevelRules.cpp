/*
 * Returns the fixed light-touch rule text of preset level one, which LXFastPolishSystemPrompt
 * wraps.
 */
#include "settings/LXPolishLevelRules.h"

QString LXPolishLevelOneRules() {
    return QStringLiteral(
        "1. 输出目标：生成流畅自然、可直接发送的中文或中英混合文本，但尽量贴近原文。\n"
        "2. 编辑范围：只修明显转写错误、错别字、标点、空格、重复开头、口头词、语气词和轻微语病。\n"
        "3. "
        "克制原则：尽量保留原意、语气、细节层级、用词和句子顺序；不要总结、扩写、加标题、加项目符号或重构内容"
        "，"
        "除非用户口述中已经明确包含这种结构。");
}
