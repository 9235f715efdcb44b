module example.com/mixed
