<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>startup</name>
    <message numerus="yes">
        <source>%n add-on entries were recovered. The file is damaged from line %1 on; it will be kept as a copy when you save the repaired list.</source>
        <translation>
            <numerusform>%n add-on entry was recovered. The file is damaged from line %1 on; it will be kept as a copy when you save the repaired list.</numerusform>
            <numerusform>%n add-on entries were recovered. The file is damaged from line %1 on; it will be kept as a copy when you save the repaired list.</numerusform>
        </translation>
    </message>
</context>
</TS>
