<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
  <context>
    <name>orvex</name>
    <message>
      <source>orvex-cli: %1</source>
      <translation>orvex-cli：%1</translation>
    </message>
    <message>
      <source>orvex-cli: alerts not judged: %1</source>
      <translation>orvex-cli：未能判断是否需要提醒：%1</translation>
    </message>
    <message>
      <source>orvex-cli: alerts not sent: %1</source>
      <translation>orvex-cli：提醒没有发送：%1</translation>
    </message>
    <message>
      <source>orvex-cli: alert not delivered to %1: %2</source>
      <translation>orvex-cli：提醒没有送达 %1：%2</translation>
    </message>
    <message>
      <source>batch takes no arguments</source>
      <translation>batch 不接受参数</translation>
    </message>
    <message>
      <source>orvex-cli: the saved domain list is empty (%1): nothing to query; save domains in the window's domain list or with orvex-cli domains save FILE</source>
      <translation>orvex-cli：保存的域名列表是空的（%1），没有可查询的域名；请在窗口的域名列表中保存域名，或运行 orvex-cli domains save FILE</translation>
    </message>
    <message>
      <source>orvex-cli: retry: %1: asked again the slots a refusal or an outage cost</source>
      <translation>orvex-cli：重试：%1：重新查询了因拒绝请求或服务故障而缺失的数值</translation>
    </message>
    <message>
      <source>orvex-cli: batch stopped by %1 after %2 domains</source>
      <translation>orvex-cli：批量查询完成 %2 个域名后被 %1 停止</translation>
    </message>
    <message>
      <source>orvex-cli: warning: %1: %2 (%3)</source>
      <translation>orvex-cli：警告：%1：%2（%3）</translation>
    </message>
    <message>
      <source>detail takes one domain</source>
      <translation>detail 需要且只需要一个域名</translation>
    </message>
    <message>
      <source>doctor takes one DOMAIN</source>
      <translation>doctor 需要且只需要一个域名</translation>
    </message>
    <message>
      <source>the domain holds control characters</source>
      <translation>域名中含有控制字符</translation>
    </message>
    <message>
      <source>orvex-cli: cannot read the standard input</source>
      <translation>orvex-cli：无法读取标准输入</translation>
    </message>
    <message>
      <source>saved: %1</source>
      <translation>已保存：%1</translation>
    </message>
    <message>
      <source>fetch takes one URL</source>
      <translation>fetch 需要且只需要一个网址</translation>
    </message>
    <message>
      <source>--charset must be utf-8 or gb2312</source>
      <translation>--charset 必须是 utf-8 或 gb2312</translation>
    </message>
    <message>
      <source>orvex-cli: no history for %1 in %2</source>
      <translation>orvex-cli：%2 中没有 %1 的历史记录</translation>
    </message>
    <message>
      <source>orvex-cli: cannot write %1: it is one of the data directory's own files; choose another file for the workbook</source>
      <translation>orvex-cli：不能写入 %1：这是数据目录自己的文件，请为工作簿另选一个文件</translation>
    </message>
    <message>
      <source>the workbook's file name must end in .xlsx: "%1"</source>
      <translation>工作簿的文件名必须以 .xlsx 结尾：“%1”</translation>
    </message>
    <message>
      <source>orvex-cli: cannot write %1: %2</source>
      <translation>orvex-cli：无法写入 %1：%2</translation>
    </message>
    <message>
      <source>%1: %2 rows, %3 columns</source>
      <translation>%1：%2 行，%3 列</translation>
    </message>
    <message>
      <source>export needs a file name</source>
      <translation>export 需要一个文件名</translation>
    </message>
    <message>
      <source>unknown word "%1" after history (show, delete, export or chart)</source>
      <translation>history 后面的“%1”无法识别（可用 show、delete、export 或 chart）</translation>
    </message>
    <message>
      <source>wrong number of arguments for history %1</source>
      <translation>history %1 的参数个数不对</translation>
    </message>
    <message>
      <source>--width, --height and --backlinks belong to history chart</source>
      <translation>--width、--height 和 --backlinks 只用于 history chart</translation>
    </message>
    <message>
      <source>the chart's file name must end in .png or .svg: "%1"</source>
      <translation>图表的文件名必须以 .png 或 .svg 结尾：“%1”</translation>
    </message>
    <message>
      <source>--width and --height take a whole number of pixels from %1 to %2</source>
      <translation>--width 和 --height 取 %1 到 %2 之间的整数像素</translation>
    </message>
    <message>
      <source>orvex-cli: cannot read %1</source>
      <translation>orvex-cli：无法读取 %1</translation>
    </message>
    <message>
      <source>%1: %2 points over %3 days</source>
      <translation>%1：%3 天，共 %2 个点</translation>
    </message>
    <message>
      <source> (1 line left out: its date cannot be read)</source>
      <translation>（有 1 行的日期无法识别，未计入）</translation>
    </message>
    <message>
      <source> (%1 lines left out: their dates cannot be read)</source>
      <translation>（有 %1 行的日期无法识别，未计入）</translation>
    </message>
    <message>
      <source>--falls needs a per cent above 0, at most 100</source>
      <translation>--falls 需要一个大于 0、不超过 100 的百分数</translation>
    </message>
    <message>
      <source>%1: %2 domains</source>
      <translation>%1：%2 个域名</translation>
    </message>
    <message>
      <source>orvex-cli: no %1: no channel to test</source>
      <translation>orvex-cli：没有 %1，没有可以测试的通道</translation>
    </message>
    <message>
      <source>orvex-cli: notify.ini names no channel that can send</source>
      <translation>orvex-cli：notify.ini 中没有可以发送的通道</translation>
    </message>
    <message>
      <source>orvex-cli: %1 did not take the message: %2</source>
      <translation>orvex-cli：%1 没有接收消息：%2</translation>
    </message>
    <message>
      <source>probe takes four arguments (any of them may be empty)</source>
      <translation>probe 需要四个参数（每个都可以为空）</translation>
    </message>
    <message>
      <source>probes takes no argument</source>
      <translation>probes 不接受参数</translation>
    </message>
    <message>
      <source>query takes one DOMAIN</source>
      <translation>query 需要且只需要一个域名</translation>
    </message>
    <message>
      <source>orvex-cli: %1 is a web address: queried its host %2</source>
      <translation>orvex-cli：%1 是一个网址，已按其中的域名 %2 查询</translation>
    </message>
    <message>
      <source>orvex-cli: nothing saved: the query of this address does not complete</source>
      <translation>orvex-cli：没有保存：这个地址的查询不会完成</translation>
    </message>
    <message>
      <source>update-check takes no arguments</source>
      <translation>update-check 不接受参数</translation>
    </message>
    <message>
      <source>orvex-cli: update-check: %1</source>
      <translation>orvex-cli：检查更新：%1</translation>
    </message>
    <message>
      <source>weight takes one domain</source>
      <translation>weight 需要且只需要一个域名</translation>
    </message>
    <message>
      <source>orvex-cli: warning: %1: %2 (weight)</source>
      <translation>orvex-cli：警告：%1：%2（权重）</translation>
    </message>
    <message>
      <source>orvex-cli: warning: entry %1 of the domain list passed over: %2</source>
      <translation>orvex-cli：警告：域名列表的第 %1 项被跳过：%2</translation>
    </message>
    <message>
      <source>orvex-cli: nothing saved for "%1": no engine answered for a figure the history stores, so it keeps what it had</source>
      <translation>orvex-cli：“%1”没有保存：没有搜索引擎回答历史记录保存的数值，历史记录保持原样</translation>
    </message>
    <message>
      <source>orvex-cli: could not save the result of "%1": %2</source>
      <translation>orvex-cli：无法保存“%1”的结果：%2</translation>
    </message>
    <message>
      <source>cannot write %1</source>
      <translation>无法写入 %1</translation>
    </message>
    <message>
      <source>usage: %1</source>
      <translation>用法：%1</translation>
    </message>
    <message>
      <source>commands:</source>
      <translation>命令：</translation>
    </message>
    <message>
      <source>orvex-cli: %1 without a window. Runs the operations of the windows
(the overview query, batch runs, the detail and weight queries, the history,
the domain list) and prints what they show.</source>
      <translation>orvex-cli：不带窗口的%1。运行窗口中的各项操作
（概况查询、批量查询、详细查询和权重查询、历史记录、域名列表），
并输出窗口显示的结果。</translation>
    </message>
    <message>
      <source>options:
  --home DIR   the data directory (config.ini, history.txt, endpoints.ini), made
               when missing; by default the program's own directory when it may
               write there and is not installed (a build tree, an unpacked
               copy), else $XDG_DATA_HOME/orvex (~/.local/share/orvex)
  --json       print exactly one JSON document (UTF-8) on stdout
  --           end of options: every later word is an argument
  --help       this help; after a command, that command's usage
  --version    the name and version
exit status: 0 the command ran, 1 a file operation failed (or batch found an
empty domain list), 2 a usage error,
3 a query learned nothing (query, batch), 4 a channel of notify.ini did not take
an alert (batch --save, notify test; the saves are done all the same)</source>
      <translation>选项：
  --home DIR   数据目录（config.ini、history.txt、endpoints.ini），不存在时自动创建；
               默认为程序自身所在的目录（程序可以写入且未安装时，如构建目录、
               解压的副本），否则为 $XDG_DATA_HOME/orvex（~/.local/share/orvex）
  --json       在标准输出上只输出一个 JSON 文档（UTF-8）
  --           选项到此结束：其后的每个词都是参数
  --help       显示本帮助；写在命令之后时显示该命令的用法
  --version    显示名称和版本
退出状态：0 命令已运行；1 文件操作失败（或 batch 遇到空的域名列表）；
2 用法错误；3 查询没有得到任何结果（query、batch）；
4 notify.ini 中有通道没有接收提醒（batch --save、notify test；保存照常完成）</translation>
    </message>
    <message>
      <source>… (%1 characters)</source>
      <translation>…（共 %1 个字符）</translation>
    </message>
    <message>
      <source>--home needs a directory</source>
      <translation>--home 需要一个目录</translation>
    </message>
    <message>
      <source>orvex-cli: unknown command "%1"</source>
      <translation>orvex-cli：未知命令“%1”</translation>
    </message>
    <message>
      <source>%1 needs a value</source>
      <translation>%1 需要一个值</translation>
    </message>
    <message>
      <source>unknown option %1</source>
      <translation>未知选项 %1</translation>
    </message>
    <message>
      <source>orvex-cli: %1: cannot read "%2"; the default applies</source>
      <translation>orvex-cli：%1：无法识别“%2”，改用默认设置</translation>
    </message>
    <message>
      <source>cannot make the data directory "%1": %2</source>
      <translation>无法创建数据目录“%1”：%2</translation>
    </message>
    <message>
      <source>--home needs a directory name</source>
      <translation>--home 需要一个目录名</translation>
    </message>
    <message>
      <source>no data directory: the program directory "%1" is installed or cannot be written, and there is no home directory (set HOME or XDG_DATA_HOME, or give --home DIR)</source>
      <translation>没有数据目录：程序目录“%1”是安装目录或无法写入，而且没有用户主目录（请设置 HOME 或 XDG_DATA_HOME，或用 --home DIR 指定）</translation>
    </message>
    <message>
      <source>%1: %2: every finished save written (%3 of %4) before ending</source>
      <translation>%1：%2：退出前已写入全部待保存的结果（%3/%4）</translation>
    </message>
    <message>
      <source>%1: %2: %3 of %4 finished saves written before ending; %5 could not be written</source>
      <translation>%1：%2：退出前写入了 %4 条待保存结果中的 %3 条，%5 条无法写入</translation>
    </message>
    <message>
      <source>%1 s</source>
      <translation>%1 秒</translation>
    </message>
    <message>
      <source>%1 min</source>
      <translation>%1 分钟</translation>
    </message>
    <message>
      <source>%1 h %2 min</source>
      <translation>%1 小时 %2 分钟</translation>
    </message>
    <message>
      <source>batch (retry round) %1/%2</source>
      <translation>批量查询（重试）%1/%2</translation>
    </message>
    <message>
      <source>batch %1/%2</source>
      <translation>批量查询 %1/%2</translation>
    </message>
    <message>
      <source>, about %1 left</source>
      <translation>，按当前节奏约剩 %1</translation>
    </message>
    <message>
      <source>, waiting for %1 (%2)</source>
      <translation>，正在等待 %1（%2）</translation>
    </message>
    <message>
      <source>waiting for the lock of %1 (held by process %2)</source>
      <translation>正在等待其他进程释放数据目录 %1 的锁（进程 %2）</translation>
    </message>
    <message>
      <source>waiting for the lock of %1</source>
      <translation>正在等待其他进程释放数据目录 %1 的锁</translation>
    </message>
    <message>
      <source>[hosts] %1 = %2: every request goes to http:// + the host; write the host without "https://" (host or host:port)</source>
      <translation>[hosts] %1 = %2：每个请求都发往 http:// 加主机名，请去掉“https://”，只写主机名（主机名或主机名:端口）</translation>
    </message>
    <message>
      <source>cannot read %1: %2</source>
      <translation>无法读取 %1：%2</translation>
    </message>
    <message>
      <source>cannot write %1: %2</source>
      <translation>无法写入 %1：%2</translation>
    </message>
    <message>
      <source>cannot lock the data directory (%1): %2</source>
      <translation>无法锁定数据目录（%1）：%2</translation>
    </message>
    <message>
      <source>its socket</source>
      <translation>它的套接字</translation>
    </message>
    <message>
      <source>orvex: %1 is in use by another orvex (it holds %2); this start has no XDG_RUNTIME_DIR and found no window at %3 (%4), so that window may listen where this start cannot see: switch to it in your desktop session, or start with another --home</source>
      <translation>orvex：%1 正被另一个 orvex 使用（它持有 %2）；本次启动没有 XDG_RUNTIME_DIR，在 %3 没有找到窗口（%4），那个窗口可能在本次启动看不到的地方等待连接：请在桌面会话中切换到它，或换一个 --home 启动</translation>
    </message>
    <message>
      <source>orvex: %1 is in use by another orvex (it holds %2), which does not answer at %3 (%4); end that program, or start with another --home</source>
      <translation>orvex：%1 正被另一个 orvex 使用（它持有 %2），但它在 %3 没有应答（%4）；请结束那个程序，或换一个 --home 启动</translation>
    </message>
    <message>
      <source>orvex: the window for %1 is already open; brought it to the front</source>
      <translation>orvex：%1 的窗口已经打开，已将它调到最前</translation>
    </message>
    <message>
      <source>%1, the webmaster's toolbox: how the search engines (Baidu, Google, Bing,
360 and more) and rating services see one web site (indexed pages, backlinks,
ratings), with batch runs over a domain list, a daily history, the detail
query and the Baidu weight.

  --home DIR   keep config.ini, history.txt and endpoints.ini in DIR (made when
               missing); by default the program's own directory when it may write
               there and is not installed (a build tree, an unpacked copy), else
               $XDG_DATA_HOME/orvex (~/.local/share/orvex)
  --help       show this help and exit
  --version    show the name and version and exit

One window runs per data directory: a second start with the same one brings the
running window to the front and ends.

It needs a desktop session (DISPLAY or WAYLAND_DISPLAY); Qt's own options such as
-platform NAME are passed to Qt. Without a display: orvex-cli --help.
</source>
      <translation>%1：查看百度、谷歌、必应、360搜索等搜索引擎和评级服务眼中的网站（收录、反向链接、评级），
可对域名列表批量查询、保存每日历史记录，并提供详细查询和百度权重查询。

  --home DIR   把 config.ini、history.txt 和 endpoints.ini 放在 DIR 中（不存在时
               自动创建）；默认为程序自身所在的目录（程序可以写入且未安装时，
               如构建目录、解压的副本），否则为 $XDG_DATA_HOME/orvex
               （~/.local/share/orvex）
  --help       显示本帮助并退出
  --version    显示名称和版本并退出

每个数据目录只运行一个窗口：用同一个数据目录再次启动时，会把正在运行的
窗口调到最前，然后退出。

需要桌面会话（DISPLAY 或 WAYLAND_DISPLAY）；Qt 自身的选项（如 -platform NAME）
交给 Qt 处理。没有显示器时请用：orvex-cli --help。
</translation>
    </message>
    <message>
      <source>orvex: --home needs a directory</source>
      <translation>orvex：--home 需要一个目录</translation>
    </message>
    <message>
      <source>orvex: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set); start it in a desktop session, or use orvex-cli</source>
      <translation>orvex：没有可以显示窗口的显示器（DISPLAY 和 WAYLAND_DISPLAY 都没有设置）；请在桌面会话中启动，或使用 orvex-cli</translation>
    </message>
    <message>
      <source>orvex: %1</source>
      <translation>orvex：%1</translation>
    </message>
    <message>
      <source>orvex: cannot make the lock file %1; not checking for another running program</source>
      <translation>orvex：无法创建锁文件 %1，不再检查是否有另一个程序正在运行</translation>
    </message>
    <message>
      <source>orvex: unknown argument "%1"</source>
      <translation>orvex：未知参数“%1”</translation>
    </message>
    <message>
      <source>orvex: a second start asked for this window; brought it to the front</source>
      <translation>orvex：再次启动请求显示这个窗口，已将它调到最前</translation>
    </message>
    <message>
      <source>orvex: a second start will not reach this window: %1</source>
      <translation>orvex：再次启动时将无法找到这个窗口：%1</translation>
    </message>
    <message>
      <source>orvex: update check: %1</source>
      <translation>orvex：检查更新：%1</translation>
    </message>
  </context>
</TS>
