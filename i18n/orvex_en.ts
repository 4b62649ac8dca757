<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
  <context>
    <name>orvex</name>
    <message>
      <source>你尚未查询域名</source>
      <translation>No domain has been queried yet</translation>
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
      <source>地址不能为空</source>
      <translation>The list of domains cannot be empty</translation>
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
