<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="HTS_SID_WANT_TO_EXIT">
        <source>Do you want to exit?</source>
        <translation>Do you want to exit?</translation>
    </message>
    <message id="COM_SID_SHOW_PASSWORD">
        <source>Show password</source>
        <translation>Show password</translation>
    </message>
    <message id="COM_TV_SID_INPUT_PASSWORD">
        <source>Enter password</source>
        <translation>Enter password</translation>
    </message>
    <message id="All">
        <source>All</source>
        <translation>All</translation>
    </message>
</context>
</TS>
