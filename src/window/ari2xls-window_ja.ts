<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>ari2xls::CurvesPane</name>
    <message>
        <source>No data set converted yet</source>
        <translation>まだ変換したデータセットはありません</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>チャンネル</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>値</translation>
    </message>
    <message>
        <source>Series 1</source>
        <translation>系列 1</translation>
    </message>
    <message>
        <source>Series 2</source>
        <translation>系列 2</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>差</translation>
    </message>
</context>
<context>
    <name>ari2xls::DialogueView</name>
    <message>
        <source>&amp;Copy</source>
        <translation>コピー(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>貼り付け(&amp;P)</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>すべて選択(&amp;A)</translation>
    </message>
</context>
<context>
    <name>ari2xls::FrameWindow</name>
    <message>
        <source>&amp;Convert files...</source>
        <translation>ファイルを変換(&amp;C)...</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>終了(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Data folder...</source>
        <translation>データフォルダー(&amp;D)...</translation>
    </message>
    <message>
        <source>&amp;Open data folder</source>
        <translation>データフォルダーを開く(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Recent data folders</source>
        <translation>最近のデータフォルダー(&amp;R)</translation>
    </message>
    <message>
        <source>Curves</source>
        <translation>曲線</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Curves</source>
        <translation>曲線(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Program</source>
        <translation>プログラム(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>一時停止(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation>再開(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;New run</source>
        <translation>新しい実行(&amp;N)</translation>
    </message>
    <message>
        <source>Input pending in %1</source>
        <translation>%1 で入力待ち</translation>
    </message>
    <message>
        <source>&amp;Watch data folder</source>
        <translation>データフォルダーを監視(&amp;W)</translation>
    </message>
    <message>
        <source>Watching %1: %2 converted, %3 failed</source>
        <translation>%1 を監視中: 変換 %2 件、失敗 %3 件</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>All files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Raw channel files (*.ari *.ARI *.Ari)</source>
        <translation>ariデータファイル (*.ari *.ARI *.Ari)</translation>
    </message>
    <message>
        <source>Convert files</source>
        <translation>ファイルを変換</translation>
    </message>
    <message>
        <source>Data folder for d:\data\map\</source>
        <translation>d:\data\map\ のデータフォルダー</translation>
    </message>
    <message>
        <source>No file manager could show %1</source>
        <translation>%1 を表示できるファイルマネージャーがありません</translation>
    </message>
</context>
</TS>
