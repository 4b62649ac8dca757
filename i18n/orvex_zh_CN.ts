<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
  <context>
    <name>orvex</name>
    <message>
      <source>batch takes no arguments</source>
      <translation>batch 不接受参数</translation>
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
  </context>
</TS>
