<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
  <context>
    <name>orvex</name>
    <message>
      <source>页面上: %1</source>
      <translation>on the page: %1</translation>
    </message>
    <message>
      <source>没有找到可以建议的数值</source>
      <translation>no figure found to propose</translation>
    </message>
    <message>
      <source>(读出 %1：%2)</source>
      <translation>(reads %1: %2)</translation>
    </message>
    <message>
      <source>第一对标记没有取得数值，这一行显示的是备用标记（fallback_start、fallback_end）的结果</source>
      <translation>the first pair of markers read no figure; this row shows what the fallback markers (fallback_start, fallback_end) read</translation>
    </message>
    <message>
      <source>把某一项的第一行 pattern = … 写进 probes.ini 中这一项的节（如 [bing_indexed]），再运行 doctor 查看。</source>
      <translation>Write the first pattern = … line of an entry into that entry's section of probes.ini (such as [bing_indexed]), then run doctor again to see what it reads.</translation>
    </message>
    <message>
      <source>地址不能为空</source>
      <translation>The list of domains cannot be empty</translation>
    </message>
    <message>
      <source>你尚未查询域名</source>
      <translation>No domain has been queried yet</translation>
    </message>
    <message>
      <source>未取得最新版本信息</source>
      <translation>Could not learn the newest version</translation>
    </message>
    <message>
      <source>当前已是最新版本%1</source>
      <translation>This is the newest version: %1</translation>
    </message>
    <message>
      <source>（查询未完成）</source>
      <translation>(the query did not complete)</translation>
    </message>
    <message>
      <source>%1页面上没有找到数值，如果页面已改版，运行 orvex-cli doctor --propose %2 可得到新的规则</source>
      <translation>no figure on the page of %1; if the page changed, orvex-cli doctor --propose %2 proposes new rules</translation>
    </message>
    <message>
      <source>域名中不能含有换行、制表符等控制字符，请删除后再查询</source>
      <translation>A domain cannot hold line breaks, tabs or other control characters; remove them and query again</translation>
    </message>
    <message>
      <source>pattern 中没有 {n}（{n} 表示要读取的数值）</source>
      <translation>the pattern holds no {n} ({n} stands for the figure to read)</translation>
    </message>
    <message>
      <source>pattern 中只能有一个 {n}</source>
      <translation>a pattern may hold only one {n}</translation>
    </message>
    <message>
      <source>pattern 中 {n} 的前后至少要有一段文字</source>
      <translation>a pattern needs some text before or after its {n}</translation>
    </message>
    <message>
      <source>临时文件夹不存在: %1</source>
      <translation>the temporary folder does not exist: %1</translation>
    </message>
    <message>
      <source>这一行含有无法解码的字节（文件应为 UTF-8 或 GBK 编码）</source>
      <translation>this line holds bytes that cannot be decoded (the file should be UTF-8 or GBK)</translation>
    </message>
    <message>
      <source>无法识别这一行（应为 [节名] 或 键 = 值）</source>
      <translation>this line cannot be read (it should be [section] or key = value)</translation>
    </message>
    <message>
      <source>键 %1 不在任何节中，被忽略</source>
      <translation>the key %1 stands in no section and is ignored</translation>
    </message>
    <message>
      <source>节名缺少 ]</source>
      <translation>the section name lacks its ]</translation>
    </message>
    <message>
      <source>未知的节 [%1]（应为 rules、wecom、dingtalk、feishu、webhook 或 smtp）</source>
      <translation>unknown section [%1] (it should be rules, wecom, dingtalk, feishu, webhook or smtp)</translation>
    </message>
    <message>
      <source>drop_percent = %1：应为大于 0、不超过 100 的百分数</source>
      <translation>drop_percent = %1: should be a per cent above 0, at most 100</translation>
    </message>
    <message>
      <source>min_count = %1：应为不小于 0 的整数</source>
      <translation>min_count = %1: should be a whole number of 0 or more</translation>
    </message>
    <message>
      <source>blocked_days = %1：应为 1 到 3650 之间的整数</source>
      <translation>blocked_days = %1: should be a whole number from 1 to 3650</translation>
    </message>
    <message>
      <source>[rules] 中没有键 %1（应为 drop_percent、min_count 或 blocked_days）</source>
      <translation>[rules] has no key %1 (it should be drop_percent, min_count or blocked_days)</translation>
    </message>
    <message>
      <source>%1 应为 http:// 或 https:// 开头的地址</source>
      <translation>%1 should be an address beginning with http:// or https://</translation>
    </message>
    <message>
      <source>port = %1：应为 1 到 65535 之间的端口号</source>
      <translation>port = %1: should be a port number from 1 to 65535</translation>
    </message>
    <message>
      <source>tls = %1：应为 starttls、tls 或 none</source>
      <translation>tls = %1: should be starttls, tls or none</translation>
    </message>
    <message>
      <source>[%1] 中没有键 %2</source>
      <translation>[%1] has no key %2</translation>
    </message>
    <message>
      <source>[%1] 缺少 %2，这个通道不会发送</source>
      <translation>[%1] lacks %2; this channel will not send</translation>
    </message>
    <message>
      <source>、</source>
      <translation>, </translation>
    </message>
    <message>
      <source>[%1] 有错误，这个通道不会发送</source>
      <translation>[%1] has errors; this channel will not send</translation>
    </message>
    <message>
      <source>%1: 无法读取：%2</source>
      <translation>%1: cannot be read: %2</translation>
    </message>
    <message>
      <source>%1: 不是普通文件，未读取</source>
      <translation>%1: not a regular file, not read</translation>
    </message>
    <message>
      <source>%1，[%2] 保留内置设置</source>
      <translation>%1; [%2] keeps its built-in settings</translation>
    </message>
    <message>
      <source>无法识别这一行（节名应写作 [节名]），这一节被忽略</source>
      <translation>this line cannot be read (a section name is written as [name]); the section is ignored</translation>
    </message>
    <message>
      <source>没有名为 [%1] 的探针，这一节被忽略（探针名见 orvex-cli probes）</source>
      <translation>there is no probe named [%1]; the section is ignored (orvex-cli probes lists the probes' names)</translation>
    </message>
    <message>
      <source>[blocked] 中没有名为 %1 的端点（应为 endpoints.ini [hosts] 中的键），被忽略</source>
      <translation>[blocked]: there is no endpoint named %1 (it should be a key of [hosts] in endpoints.ini); ignored</translation>
    </message>
    <message>
      <source>未知的键 %1（可用 endpoint、path、start、end、fallback_start、fallback_end、pattern、retired）</source>
      <translation>unknown key %1 (the keys are endpoint, path, start, end, fallback_start, fallback_end, pattern and retired)</translation>
    </message>
    <message>
      <source>retired = %1：应为 true 或 false</source>
      <translation>retired = %1: should be true or false</translation>
    </message>
    <message>
      <source>[%1] 只能设置 retired</source>
      <translation>[%1] can only set retired</translation>
    </message>
    <message>
      <source>endpoint = %1：没有这个端点（应为 endpoints.ini [hosts] 中的键，如 bing）</source>
      <translation>endpoint = %1: there is no such endpoint (it should be a key of [hosts] in endpoints.ini, such as bing)</translation>
    </message>
    <message>
      <source>path = %1：路径应以 / 开头</source>
      <translation>path = %1: the path should begin with /</translation>
    </message>
    <message>
      <source>start 为空</source>
      <translation>start is empty</translation>
    </message>
    <message>
      <source>pattern = %1：%2</source>
      <translation>pattern = %1: %2</translation>
    </message>
    <message>
      <source>不是普通文件（是 FIFO），未读取</source>
      <translation>not a regular file (a FIFO), not read</translation>
    </message>
    <message>
      <source>是一个目录，不是文件，未读取</source>
      <translation>a directory, not a file, not read</translation>
    </message>
    <message>
      <source>不是普通文件，未读取</source>
      <translation>not a regular file, not read</translation>
    </message>
    <message>
      <source>%1: 无法读取</source>
      <translation>%1: cannot be read</translation>
    </message>
    <message>
      <source>更新文件的第一行是空的，没有版本信息</source>
      <translation>the first line of the update file is empty: it names no version</translation>
    </message>
    <message>
      <source>更新文件的第一行超过 %1 个字符，不是版本号</source>
      <translation>the first line of the update file is longer than %1 characters: it is not a version number</translation>
    </message>
    <message>
      <source>更新文件的第一行含有网页标记，不是版本号</source>
      <translation>the first line of the update file holds web page markup: it is not a version number</translation>
    </message>
    <message>
      <source>更新文件的第一行不是版本号</source>
      <translation>the first line of the update file is not a version number</translation>
    </message>
    <message>
      <source>%1返回 HTTP %2，不是版本信息</source>
      <translation>%1 answered HTTP %2, not a version</translation>
    </message>
    <message>
      <source>最新版本Orvex站长%1，是否更新？</source>
      <translation>A newer version of Orvex is out: %1. Update now?</translation>
    </message>
    <message>
      <source>发现最新版本</source>
      <translation>Newer version found</translation>
    </message>
    <message>
      <source>退出</source>
      <translation>Exit</translation>
    </message>
    <message>
      <source>真的退出吗?</source>
      <translation>Exit the program?</translation>
    </message>
    <message>
      <source>读取设置文件时发现以下问题：</source>
      <translation>These problems were found in the settings files:</translation>
    </message>
    <message>
      <source>已按网址%1中的域名%2查询</source>
      <translation>Queried the domain %2 of the web address %1</translation>
    </message>
    <message>
      <source>没有取得可保存的数值，本次结果未保存</source>
      <translation>No figure worth saving came back, so this result was not saved</translation>
    </message>
    <message>
      <source>无法保存%1的历史记录：%2</source>
      <translation>Could not save the history of %1: %2</translation>
    </message>
    <message>
      <source>无法保存%1的历史记录</source>
      <translation>Could not save the history of %1</translation>
    </message>
    <message>
      <source>批量查询跳过了第%1个地址：%2</source>
      <translation>The batch query passed over entry %1: %2</translation>
    </message>
    <message>
      <source>。</source>
      <translation>. </translation>
    </message>
    <message>
      <source>询问</source>
      <translation>Question</translation>
    </message>
    <message>
      <source>确定删除%1的历史数据?</source>
      <translation>Delete the history of %1?</translation>
    </message>
    <message>
      <source>没有可以打开电子表格的程序。工作簿已保存在：</source>
      <translation>No program can open spreadsheets. The workbook was saved as:</translation>
    </message>
    <message>
      <source>复制成功</source>
      <translation>Copied</translation>
    </message>
    <message>
      <source>复制失败，剪贴板暂时无法写入，请稍后再试。</source>
      <translation>Copying failed: the clipboard cannot be written just now. Please try again later.</translation>
    </message>
  </context>
</TS>
