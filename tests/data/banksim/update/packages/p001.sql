UPDATE Settings SET [Value]='1' WHERE [Key]='X';
